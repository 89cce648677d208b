#pragma once

#include "generation/album_naming.h"

#include <QByteArray>

#include <iterator>

namespace gal {

// The texts that the picture pages and the menu template carry where the writer fills in
// a link, a number or an extension. They are found in any letter case.
inline constexpr char nextFolderMarker[] = "../dir_000s/menu.htm";
inline constexpr char previousFolderMarker[] = "../dir_000p/menu.htm";
inline constexpr char pageNumberMarker[] = "menu immagini - pag.1";
// A folder link takes the place of the whole marker; the folder's number takes the place
// of the page number marker's last character.
inline constexpr qsizetype folderMarkerLength = std::size(nextFolderMarker) - 1;
static_assert(std::size(previousFolderMarker) - 1 == folderMarkerLength);
inline constexpr qsizetype pageNumberAt = std::size(pageNumberMarker) - 2;

// An image reference: "img_", a position's three digits, ".jpg" ("img_001.jpg"). The
// writer puts the extension of the copy at that position in place of "jpg". The template
// generator reads the line of imageReferenceStart and writes where the dot and the
// extension stand into the pages' script ({{imageDotAt}}, {{imageExtensionAt}}).
inline constexpr char imageReferenceStart[] = "img_";
inline constexpr char imageReferenceEnd[] = ".jpg";
inline constexpr qsizetype imagePositionAt = std::size(imageReferenceStart) - 1;
inline constexpr qsizetype imagePositionDigits = naming::positionDigits;
inline constexpr qsizetype imageDotAt = imagePositionAt + imagePositionDigits;
inline constexpr qsizetype imageExtensionAt = imageDotAt + 1;
inline constexpr qsizetype imageExtensionLength = std::size(imageReferenceEnd) - 2;
inline constexpr qsizetype imageReferenceLength = imageExtensionAt + imageExtensionLength;

// Where the markers of one template line stand. A template serves every album folder of a
// build, so its lines are searched once and only the lines with a marker are rewritten.
struct LineMarkers {
    qsizetype pageNumber = -1;
    qsizetype previousFolder = -1;
    qsizetype nextFolder = -1;
    // The image reference that the line's rewrite takes: of the positions 1 to maxPosition
    // in the line, the highest, at its first place.
    qsizetype image = -1;
    int imagePosition = 0;
    bool any() const { return pageNumber >= 0 || previousFolder >= 0 || nextFolder >= 0 || image >= 0; }
};

// Markers are found in any letter case.
LineMarkers findMarkers(const QByteArray &line, double maxPosition);

}  // namespace gal
