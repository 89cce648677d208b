#pragma once

#include <QByteArray>

namespace gal {

// The texts that the picture pages and the menu template carry where the writer fills in
// a link, a number or an extension. They are found in any letter case.
inline constexpr char nextFolderMarker[] = "../dir_000s/menu.htm";
inline constexpr char previousFolderMarker[] = "../dir_000p/menu.htm";
inline constexpr char pageNumberMarker[] = "menu immagini - pag.1";
inline constexpr qsizetype folderMarkerLength = 20;

// The first place of needle in line at or after from, letters compared without regard
// to case (ASCII); -1 when it is not there.
qsizetype findNoCase(const QByteArray &line, const char *needle, qsizetype from = 0);

// The image reference "img_" + three digits + ".jpg" that a line's rewrite takes: of the
// positions 1 to maxPosition present in the line, the highest, at its first place.
// Returns the place, or -1; position gets the reference's number.
qsizetype findImageReference(const QByteArray &line, double maxPosition, int *position);

// Where the markers of one template line stand. A template serves every album folder of a
// build, so its lines are searched once and only the lines with a marker are rewritten.
struct LineMarkers {
    qsizetype pageNumber = -1;
    qsizetype previousFolder = -1;
    qsizetype nextFolder = -1;
    qsizetype image = -1;   // the image reference the rewrite takes (see findImageReference)
    int imagePosition = 0;
    bool any() const { return pageNumber >= 0 || previousFolder >= 0 || nextFolder >= 0 || image >= 0; }
};

LineMarkers findMarkers(const QByteArray &line, double maxPosition);

}  // namespace gal
