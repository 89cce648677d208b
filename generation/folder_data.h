#pragma once

#include "generation/metadata.h"
#include "generation/web_images.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>

// What the site's data tells of its files beside their web images: in each album folder's
// list, per position, the file's name as listed, its folder's name, its kind and what its
// metadata tells; beside the page, per album folder, its cover, its folders' names, its
// number of files and the days its pictures were taken.
namespace gal::folderdata {

struct FileFacts {
    QString name;  // the file-name part of the entry as listed
    QString folder;  // the name of the folder it was listed in
    QString kind;  // filetypes::dataKind
    metadata::Metadata meta;
};

FileFacts factsOf(const QString &listedEntry);

// The fields of a position after its images' fields: `"nome": "...", ...`; those without
// a value are left out.
QByteArray fields(const FileFacts &facts);

struct Album {
    QString cover;  // the first picture's preview, from the page's folder; empty: none
    webimages::Size coverSize;
    QStringList folders;  // the folders' names, each once, in the order of the list
    int files = 0;
    QString firstDay;  // "2024-07-03"
    QString lastDay;
};

// An album folder's summary from its files, by position: `previews` names each picture's
// preview inside the album folder `albumFolder` ("dir_0001").
struct Preview {
    QString name;
    webimages::Size size;
};
Album summary(const QString &albumFolder, const QMap<int, FileFacts> &facts, const QMap<int, Preview> &previews);

// var ALBUM = {"1": {"copertina": [...], "cartelle": [...], "file": 7, "date": [...]}, ...};
QByteArray siteData(const std::map<int, Album> &albums);

}  // namespace gal::folderdata
