// The templates of the picture pages and the menus, cut once into the runs of lines that
// every page takes as they are and the lines that each page rewrites.
#include "generation/page_run.h"

namespace gal {

// Kept under the listed name alone: a later call with that name gets the first split back without
// a look at `read`, so it must pass the same lines and markers. Two plain lines, a marked one and
// a plain one give three pieces: a run of two, index 2, a run of one.
const PageRun::SplitTemplate &PageRun::splitTemplate(const QString &listed, const ResourceSet::Template &read)
{
    if (auto found = m_split.constFind(listed); found != m_split.constEnd())
        return *found;
    SplitTemplate split;
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        const QByteArray &line = read.lines.at(i);
        if (read.markers.at(i).any()) {
            split.pieces.append(SplitTemplate::Piece{QByteArray(), int(i)});
            continue;
        }
        // A run starts at the top or after a marked line; other plain lines join the run before
        // them.
        if (split.pieces.isEmpty() || split.pieces.last().markedLine >= 0)
            split.pieces.append(SplitTemplate::Piece{});
        split.pieces.last().fixed += line + "\r\n";
    }
    return *m_split.insert(listed, split);
}

QByteArray PageRun::fromTemplate(const SplitTemplate &split, const ResourceSet::Template &read,
                                 const std::function<QByteArray(const QByteArray &, const LineMarkers &)> &rewrite)
{
    return piecesFromTemplate(split, read, rewrite).join();
}

QByteArrayList
PageRun::piecesFromTemplate(const SplitTemplate &split, const ResourceSet::Template &read,
                            const std::function<QByteArray(const QByteArray &, const LineMarkers &)> &rewrite)
{
    static const QByteArray lineEnd = QByteArrayLiteral("\r\n");
    QByteArrayList pieces;
    // A marked piece gives two entries and a fixed one gives one, so twice the pieces is room
    // enough.
    pieces.reserve(split.pieces.size() * 2);
    for (const SplitTemplate::Piece &piece : split.pieces) {
        if (piece.markedLine < 0) {
            pieces.append(piece.fixed);
            continue;
        }
        pieces.append(rewrite(read.lines.at(piece.markedLine), read.markers.at(piece.markedLine)));
        // Added whatever `rewrite` gives: an empty answer leaves a blank line.
        pieces.append(lineEnd);
    }
    return pieces;
}

}  // namespace gal
