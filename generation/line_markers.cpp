#include "line_markers.h"

#include <cstring>

namespace gal {

namespace {
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

qsizetype findNoCase(const QByteArray &line, const char *needle, qsizetype from)
{
    const qsizetype n = qsizetype(std::strlen(needle));
    const char *data = line.constData();
    for (qsizetype i = from; i + n <= line.size(); ++i) {
        qsizetype k = 0;
        while (k < n && lowerAscii(data[i + k]) == lowerAscii(needle[k]))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

qsizetype findImageReference(const QByteArray &line, double maxPosition, int *position)
{
    // Every position is rewritten in turn from the line as read, so the highest one wins.
    qsizetype best = -1;
    int bestPosition = 0;
    for (qsizetype at = findNoCase(line, "img_"); at >= 0 && at + 11 <= line.size();
         at = findNoCase(line, "img_", at + 1)) {
        const char *p = line.constData() + at + 4;
        if (!digit(p[0]) || !digit(p[1]) || !digit(p[2]) || findNoCase(line.mid(at + 7, 4), ".jpg") != 0)
            continue;
        const int x = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
        if (x >= 1 && x <= maxPosition && x > bestPosition) {
            best = at;
            bestPosition = x;
        }
    }
    if (position)
        *position = bestPosition;
    return best;
}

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
