#include "line_markers.h"

#include <cstring>

namespace gal {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// In a line in lower case. Every position is rewritten in turn from the line as read,
// so the highest one wins.
qsizetype findImageReference(const QByteArray &lower, double maxPosition, int *position)
{
    qsizetype best = -1;
    int bestPosition = 0;
    for (qsizetype at = lower.indexOf("img_"); at >= 0 && at + 11 <= lower.size(); at = lower.indexOf("img_", at + 1)) {
        const char *p = lower.constData() + at + 4;
        if (!digit(p[0]) || !digit(p[1]) || !digit(p[2]) || std::memcmp(p + 3, ".jpg", 4) != 0)
            continue;
        const int x = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        if (x >= 1 && x <= maxPosition && x > bestPosition) {
            best = at;
            bestPosition = x;
        }
    }
    *position = bestPosition;
    return best;
}

}  // namespace

LineMarkers findMarkers(const QByteArray &line, double maxPosition)
{
    LineMarkers m;
    // Most lines hold no marker at all: each marker has an "_" or "pag." in it.
    if (!line.contains('_') && !line.contains('.'))
        return m;
    const QByteArray lower = line.toLower();  // ASCII only, so every place stays where it is
    m.pageNumber = lower.indexOf(pageNumberMarker);
    m.previousFolder = lower.indexOf(previousFolderMarker);
    m.nextFolder = lower.indexOf(nextFolderMarker);
    if (lower.contains("img_"))
        m.image = findImageReference(lower, maxPosition, &m.imagePosition);
    return m;
}

}  // namespace gal
