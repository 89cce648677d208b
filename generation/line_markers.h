#pragma once

#include <QByteArray>

namespace gal {

// The texts that the picture pages and the menu template carry where the writer fills in
// a link, a number or an extension. They are found in any letter case.
inline constexpr char nextFolderMarker[] = "../dir_000s/menu.htm";
inline constexpr char previousFolderMarker[] = "../dir_000p/menu.htm";
inline constexpr char pageNumberMarker[] = "menu immagini - pag.1";
inline constexpr qsizetype folderMarkerLength = 20;

// Where the markers of one template line stand. A template serves every album folder of a
// build, so its lines are searched once and only the lines with a marker are rewritten.
struct LineMarkers {
    qsizetype pageNumber = -1;
    qsizetype previousFolder = -1;
    qsizetype nextFolder = -1;
    // The image reference "img_" + three digits + ".jpg" that the line's rewrite takes: of
    // the positions 1 to maxPosition in the line, the highest, at its first place.
    qsizetype image = -1;
    int imagePosition = 0;
    bool any() const { return pageNumber >= 0 || previousFolder >= 0 || nextFolder >= 0 || image >= 0; }
};

// Markers are found in any letter case.
LineMarkers findMarkers(const QByteArray &line, double maxPosition);

}  // namespace gal
