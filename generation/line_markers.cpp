#include "generation/line_markers.h"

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
    for (qsizetype at = lower.indexOf(imageReferenceStart); at >= 0 && at + imageReferenceLength <= lower.size();
         at = lower.indexOf(imageReferenceStart, at + 1)) {
        const char *p = lower.constData() + at + imagePositionAt;
        int x = 0;
        qsizetype k = 0;
        for (; k < imagePositionDigits && digit(p[k]); ++k)
            x = x * 10 + (p[k] - '0');
        if (k < imagePositionDigits
            || std::memcmp(p + imagePositionDigits, imageReferenceEnd, std::size(imageReferenceEnd) - 1) != 0)
            continue;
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
    if (lower.contains(imageReferenceStart))
        m.image = findImageReference(lower, maxPosition, &m.imagePosition);
    return m;
}

}  // namespace gal
