#pragma once

#include <QString>
#include <QStringList>

// Every name of an album site, in one place: the album folders, the copies, the picture
// and menu pages, the button images and the links between them. Each name has an
// upper-case and a lower-case form; `upper` is the case chosen in the window.
namespace gal::naming {

// The album format's numbers: positions have three digits and folder numbers four, so a
// folder holds at most maxPosition files (999) and a site at most maxFolder folders
// (9999). The template generator (resources/lay_out_templates.cmake) reads the line of
// positionDigits.
inline constexpr int positionDigits = 3;
inline constexpr int folderDigits = 4;
constexpr int highestOfDigits(int digits) { return digits == 0 ? 0 : highestOfDigits(digits - 1) * 10 + 9; }
inline constexpr int maxPosition = highestOfDigits(positionDigits);
inline constexpr int maxFolder = highestOfDigits(folderDigits);

// Decimal digits padded with zeros, cut to the last four (folders) or three (positions).
QString fourDigits(int number);
QString threeDigits(int number);

// DIR_0001 / dir_0001
QString albumFolder(int folder, bool upper);
// IMG_001.EXT / img_001.ext
QString copyName(int position, const QString &extension, bool upper);
// IMG_001.HTM / img_001.htm
QString picturePage(int position, bool upper);
// MENU.HTM / menu.htm
QString menuPage(bool upper);
// Beside the copy of a picture: its preview for the menu tile and its image for the
// screen, both JPEG: IMG_001_ANTEPRIMA.JPG / img_001_anteprima.jpg and
// IMG_001_SCHERMO.JPG / img_001_schermo.jpg.
QString previewImage(int position, bool upper);
QString screenImage(int position, bool upper);
// Beside the copy of a film or a sound that browsers do not play: its web version, H.264
// with AAC in MP4 (IMG_001_WEB.MP4 / img_001_web.mp4) or AAC alone (IMG_001_WEB.M4A /
// img_001_web.m4a).
QString webVideo(int position, bool upper);
QString webAudio(int position, bool upper);
// The folder's list of those images with their sizes, read by the menu and the picture
// pages (IMMAGINI.JS / immagini.js). The template generator reads its name from the line
// below, so that the templates name the same file.
inline constexpr char imagesDataName[] = "immagini.js";
QString imagesData(bool upper);
// Beside the page: what the index tells of each album folder (ALBUM.JS / album.js).
QString siteData(bool upper);

// The extension of a file's copy: the last three characters (code points, so an emoji is
// one) of its list entry, without surrounding blanks, in the chosen case. A character that cannot stand in a file name
// ("/" and NUL) becomes "_", so that no copy lands outside its album folder. The image
// references of the pages are rewritten with the same text.
QString copyExtension(const QString &entry, bool upper);

// Names of the program folder, as the resource set lists them.
extern const QString menuTemplate;  // "MENU.HTM"
extern const QString headerTemplate;  // "INTESTAZ.HTM"
extern const QString headerTemplateBare;  // "INTEST_2.HTM"
extern const QString footerTemplate;  // "PIEDE.HTM"
extern const QString footerTemplateBare;  // "PIEDE_2.HTM"
// The picture-page template of a position: GALVENTORIUM_DEFAULT/dir_0001/IMG_001.HTM
// in upper case, GALVENTORIUM_DEFAULT/dir_0001/img_001.htm in lower case.
QString picturePageTemplate(int position, bool upper);
// The five images of every album folder, in the order they are copied.
const QStringList &folderImages();
// The fourteen files copied next to the page, in order.
const QStringList &pageResources();

// Links written into the pages.
QString cellBackground(bool upper);  // PULSANTE.JPG / pulsante.jpg
QString cellTarget(int folder, bool upper);  // DIR_0001/MENU.HTM / dir_0001/menu.htm
QString indexPage(bool upper);  // INDEX.HTM / index.htm
QString indexLink(bool upper);  // ../INDEX.HTM / ../index.htm
QString folderMenuLink(int folder, bool upper);  // ../DIR_0002/MENU.HTM / ../dir_0002/menu.htm

}  // namespace gal::naming
