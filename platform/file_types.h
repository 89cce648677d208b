#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// What the program makes of a file by its name, in one table: its kind (a picture, a film,
// a sound, a page, a document), whether a browser shows its copy as a picture, which icon
// the pages give it, whether "*" in the extension box lists it, and whether the page's cell
// links the file itself. The scan, the page writer, the build's images and films and the
// site's data ask the functions below; the template generator
// (resources/lay_out_templates.cmake) reads the rows of the table, one a line, and writes
// the lists of the pages' script from them ({{types:...}}), in the table's order.
namespace gal::filetypes {

enum class Kind { Picture, Film, Sound, Page, Document };

// The rules a row takes part in beside its kind.
enum Rule : unsigned {
    None = 0,
    // A browser shows the copy itself as a picture: the pages' script tries it as one.
    ShownAsItIs = 1u << 0,
    // The pages' script gives a file of this type its kind's icon by the name of its copy;
    // a type without it gets the picture icon there, unless the folder's list of images
    // tells its kind.
    IconByName = 1u << 1,
    // "*" in the extension box lists a file of this type (the type after the first dot).
    ListedByStar = 1u << 2,
    // A media entry: the page's cell of its album links the file itself, not the menu.
    LinkedByPage = 1u << 3,
};

// An extension in lower case, as it stands after the last dot of a name. A row whose
// extension ends in "*" stands for every extension that begins with the rest; it serves
// the rules by name alone (the page writer's media entries, the script's icons), never a
// kind that the build acts on: an .mpo is a camera's pair of JPEGs, not a film.
struct FileType {
    const char *extension;
    Kind kind;
    unsigned rules;
};

// The pages' script sees the last three characters of a copy's name
// (naming::copyExtension): "jpeg" is "peg" there, "au" is ".au", and "mp*" is "mp.".
// clang-format off
inline constexpr FileType table[] = {
    {"jpg", Kind::Picture, ShownAsItIs | ListedByStar},
    {"jpeg", Kind::Picture, ShownAsItIs},
    {"jpe", Kind::Picture, ShownAsItIs},
    {"jfif", Kind::Picture, ShownAsItIs},
    {"gif", Kind::Picture, ShownAsItIs | ListedByStar},
    {"png", Kind::Picture, ShownAsItIs},
    {"bmp", Kind::Picture, ShownAsItIs | ListedByStar},
    {"ico", Kind::Picture, ShownAsItIs},
    {"webp", Kind::Picture, ShownAsItIs},
    {"svg", Kind::Picture, ShownAsItIs},
    {"avif", Kind::Picture, ShownAsItIs},
    {"tif", Kind::Picture, ListedByStar},
    {"tiff", Kind::Picture, None},
    {"heic", Kind::Picture, None},
    {"heif", Kind::Picture, None},
    {"wmf", Kind::Picture, ListedByStar},
    {"emf", Kind::Picture, None},
    {"wav", Kind::Sound, IconByName | LinkedByPage},
    {"mid", Kind::Sound, IconByName | LinkedByPage},
    {"wma", Kind::Sound, IconByName | LinkedByPage},
    {"mp3", Kind::Sound, IconByName | LinkedByPage},
    {"mp2", Kind::Sound, IconByName},
    {"mpa", Kind::Sound, IconByName},
    {"m4a", Kind::Sound, IconByName},
    {"ogg", Kind::Sound, IconByName},
    {"midi", Kind::Sound, None},
    {"oga", Kind::Sound, None},
    {"opus", Kind::Sound, None},
    {"flac", Kind::Sound, None},
    {"aac", Kind::Sound, None},
    {"amr", Kind::Sound, None},
    {"awb", Kind::Sound, None},
    {"kar", Kind::Sound, None},
    {"aif", Kind::Sound, None},
    {"aiff", Kind::Sound, None},
    {"au", Kind::Sound, None},
    {"snd", Kind::Sound, None},
    {"ra", Kind::Sound, None},
    {"wv", Kind::Sound, None},
    {"ac3", Kind::Sound, None},
    {"avi", Kind::Film, IconByName | LinkedByPage},
    {"mp*", Kind::Film, IconByName | LinkedByPage},
    {"mpeg", Kind::Film, IconByName},
    {"mov", Kind::Film, IconByName},
    {"wmv", Kind::Film, IconByName},
    {"webm", Kind::Film, IconByName},
    {"mkv", Kind::Film, IconByName},
    {"m4v", Kind::Film, IconByName},
    {"mpg", Kind::Film, None},
    {"mpe", Kind::Film, None},
    {"m1v", Kind::Film, None},
    {"m2v", Kind::Film, None},
    {"mp4", Kind::Film, None},
    {"qt", Kind::Film, None},
    {"asf", Kind::Film, None},
    {"3gp", Kind::Film, None},
    {"3g2", Kind::Film, None},
    {"ogv", Kind::Film, None},
    {"flv", Kind::Film, None},
    {"ts", Kind::Film, None},
    {"mts", Kind::Film, None},
    {"m2ts", Kind::Film, None},
    {"vob", Kind::Film, None},
    {"dv", Kind::Film, None},
    {"divx", Kind::Film, None},
    {"xvid", Kind::Film, None},
    {"rm", Kind::Film, None},
    {"rmvb", Kind::Film, None},
    {"mxf", Kind::Film, None},
    {"htm", Kind::Page, IconByName | LinkedByPage},
    {"html", Kind::Page, IconByName},
    {"pdf", Kind::Document, IconByName},
    {"doc", Kind::Document, IconByName},
    {"docx", Kind::Document, IconByName},
    {"odt", Kind::Document, IconByName},
    {"txt", Kind::Document, IconByName},
    {"rtf", Kind::Document, IconByName},
    {"xls", Kind::Document, IconByName},
    {"xlsx", Kind::Document, IconByName},
    {"ods", Kind::Document, IconByName},
    {"ppt", Kind::Document, IconByName},
    {"pptx", Kind::Document, IconByName},
    {"odp", Kind::Document, IconByName},
};
// clang-format on

// The row of a whole extension in lower case ("jpeg", not ".jpeg"), or null; the rows of
// "*" are not among them.
const FileType *byExtension(QStringView lowerExtension);
// The row of a file name's extension after its last dot, in any case, or null.
const FileType *byName(QStringView fileName);

// The word of the site's data for a file's kind by its name ("tipo"): "foto", "film",
// "musica", "pagina", "documento", or "altro" for a name without a row.
QString dataKind(QStringView fileName);
QString kindWord(Kind kind);

// Whether the page's cell of an album links the file itself: `upperExtension` is the text
// after the last dot in upper case (HTM, WAV, MP3, MID, WMA, AVI, and every MP...).
bool linkedByPage(const QString &upperExtension);

// The types that "*" in the extension box lists, in upper case.
const QStringList &listedByStar();

}  // namespace gal::filetypes
