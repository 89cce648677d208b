#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace gal::test {

// One reference of a page that does not lead to a file.
struct BrokenReference {
    QString page;  // relative to the site root
    QString reference;  // as written in the page
    QString why;
};

struct SiteWalk {
    QStringList pages;  // every page read, relative to the site root, sorted
    QStringList targets;  // every file a reference led to, relative to the root, sorted, once each
    int references = 0;  // references checked
    int leftAlone = 0;  // template references the program did not fill in (skipped by design)
    int webImages = 0;  // previews and screen images named by the folders' lists of them
    QList<BrokenReference> broken;

    // The broken references one to a line, for a failure message.
    QString report() const;
};

// Reads every page (.htm, .html in any case) below root and finds the file behind each
// reference on disk, every path component with exactly the letter case written.
//
// References: href, src and background attributes, url(...) in style blocks and style
// attributes, and the data attributes from which the scripts of the album templates build
// their links and pictures:
//   data-img   "img_" + three digits + "." + extension: when the program filled it in, the
//              script shows that file and links to the page of the same stem (.htm or .HTM
//              in the case of the stem), so both must exist; a reference the program left
//              alone keeps the template's extension in the other case from its stem
//              (img_001.JPG, IMG_001.jpg), is never shown, and is only counted
//   data-cart  the next folder's menu, used when filled in; while it still holds the
//              marker (_000s/) it is never used
//   data-*     any other data attribute is a file the script uses as it is
// A script file that a page loads and that holds a list of web images (var IMMAGINI =
// {...}) is read too: each preview ("anteprima") and screen image ("schermo") it names, by
// position, must be a file of its folder, and its sizes must be given.
// Percent escapes and HTML entities are decoded first; "#anchor" and "?query" parts are
// cut; http:, https:, mailto:, javascript: and data: references are not files.
// A reference that leaves the site root, or an absolute path, counts as broken.
SiteWalk walkSite(const QString &root);

}  // namespace gal::test
