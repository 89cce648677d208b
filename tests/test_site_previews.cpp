// Sites whose files are pictures, built through the real window: the previews and screen
// images beside the copies, and what the build does for the files that get none.

#include "generation/web_images.h"
#include "tests/pictures.h"
#include "tests/site_fixture.h"
#include "tests/site_walker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace gal::test {
namespace {

QJsonObject imagesList(const QString &path)
{
    QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith("var IMMAGINI = {")) << path.toStdString();
    text = text.mid(text.indexOf('{'), text.lastIndexOf('}') - text.indexOf('{') + 1);
    // The positions with web images; the list names every other file by its facts alone.
    QJsonObject list = QJsonDocument::fromJson(text).object();
    for (const QString &position : list.keys())
        if (!list.value(position).toObject().contains("anteprima"))
            list.remove(position);
    return list;
}

QStringList webImagesIn(const QString &folder)
{
    return QDir(folder).entryList({"*_anteprima.jpg", "*_schermo.jpg"}, QDir::Files);
}

class Fallbacks : public ::testing::TestWithParam<bool> {};

// A corrupt picture, a sound, a decompression bomb and a file removed after it was listed:
// no images for them and no message of their own, the removed one reported as any failed
// copy, and the build ends as usual.
TEST_P(Fallbacks, FilesWithoutImagesPassQuietly)
{
    const bool upper = GetParam();
    SiteFixture s;
    if (upper)
        s.upperCase();
    const auto c = [upper](const QString &lower) { return upper ? lower.toUpper() : lower; };
    const QString foto = s.root() + "/foto/";
    ASSERT_TRUE(writePicture(foto + "mare.jpg", {1200, 900}));
    ASSERT_TRUE(writePicture(foto + "sole.png", {640, 480}));
    ASSERT_TRUE(writePicture(foto + "sparito.jpg", {640, 480}));
    const QByteArray good = readFile(foto + "mare.jpg");
    s.addEntry(foto + "mare.jpg");
    // Cut short where no 0xFF is left open: after one, the filler would read as a marker, and
    // the decoder would end the picture there with a warning, not an error.
    qsizetype cut = good.size() / 3;
    while (good.at(cut - 1) == '\xFF')
        --cut;
    s.addFile("foto/rotto.jpg", good.left(cut) + QByteArray(2000, '\x33'));
    s.addFile("foto/canto.wav", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(3000, '\x10'));
    s.addFile("foto/bomba.png", pngBomb(60000, 60000));
    s.addEntry(foto + "sparito.jpg");
    s.addEntry(foto + "sole.png");
    ASSERT_TRUE(QFile::remove(foto + "sparito.jpg"));
    const QString out = s.root() + "/Sito/";
    QDir().mkpath(out);
    const QString album = out + c("dir_0001/");

    // When the offer to view comes, the images are there.
    QStringList madeWhenOffered;
    s.f.fakes.messages.onShown = [&](const FakeMessages::Shown &shown) {
        if (shown.text.startsWith("Visualizzo"))
            madeWhenOffered = webImagesIn(album);
    };
    s.f.fakes.messages.defaultAnswer = false;
    s.build(out + "index.htm");
    // The bomb is refused from its header, never decoded: its copy is there without images.
    const webimages::Header bomb = webimages::inspect(album + c("img_004.png"));
    EXPECT_TRUE(bomb.tooLarge && !bomb.readable());

    const QString removed = foto + "sparito.jpg";  // not renamed: it is not there
    EXPECT_EQ(s.f.fakes.messages.texts(),
              (QStringList{"Errore nella copia delle immagini ERR= 53 - File non trovato\r\rCopia " + removed + u' '
                               + album + c("img_005.jpg"),
                           "Visualizzo la pagina creata " + out + c("index.htm") + " (S/N) "}));
    // The removed file took no place: the PNG is the fifth of the folder.
    const QStringList made = {c("img_001_anteprima.jpg"), c("img_005_anteprima.jpg"), c("img_005_schermo.jpg")};
    EXPECT_EQ(webImagesIn(album), made);
    EXPECT_EQ(madeWhenOffered, made);
    // The window was told of the two pictures' images, all done before the question.
    const QStringList previews = s.f.fakes.progress.reports.filter("buildPreviews");
    ASSERT_FALSE(previews.isEmpty());
    EXPECT_EQ(previews.last(), "buildPreviews 2 2");
    const QJsonObject list = imagesList(album + c("immagini.js"));
    EXPECT_EQ(list.keys(), (QStringList{"1", "5"}));
    EXPECT_EQ(list.value("5").toObject().value("schermo").toVariant(),
              (QVariantList{c("img_005_schermo.jpg"), 640, 480}));
    EXPECT_EQ(readFile(album + c("img_002.jpg")).size(), cut + 2000) << "the corrupt copy stays a copy";
    for (QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        EXPECT_FALSE(it.next().contains(".part-"));
}

INSTANTIATE_TEST_SUITE_P(BothCases, Fallbacks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) { return row.param ? "upper" : "lower"; });

class PictureSites : public ::testing::TestWithParam<bool> {};

// The real resource set over pictures of every kind: each reference finds its file, the
// previews and screen images among them, and every file of the album folders is reached.
TEST_P(PictureSites, EveryWebImageIsFoundLetterForLetter)
{
    const bool upper = GetParam();
    WindowFixture f;
    f.fakes.messages.defaultAnswer = false;
    QTemporaryDir input, output;
    const struct {
        QString name;
        Picture picture;
    } files[] = {
        {"mare/alba.jpg", {2400, 1600}},  // preview and screen image
        {"mare/onde.JPG", {300, 200}},  // its own preview, its own screen image
        {"monti/lago.png", {500, 300}},  // preview and screen image
        {"suoni/canto.wav", {}},  // none
        {"monti/cima.tif", {500, 300}},  // preview and screen image
        {"citta/ponte.jpeg", {500, 300, 6}},  // turned: preview and screen image
        {"citta/torre.gif", {200, 150}},  // its own preview and screen image
        {"mare/faro.bmp", {300, 200}},  // the preview is its screen image
        {"citta/sera.webp", {500, 300}},  // preview and screen image
    };
    for (const auto &file : files) {
        const QString path = input.path() + u'/' + file.name;
        if (file.name.endsWith(".wav"))
            writeFile(path, "RIFF....WAVE");  // writeFile makes the folders above
        else
            ASSERT_TRUE(writePicture(path, file.picture));
        f.window->controls().listAppend(path);
    }
    f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(std::size(files)));
    f.window->controls().setText(TextBox::txtMAX_N_FILES, "4");
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, output.path() + "/index.htm");
    f.state.Path_Corrente = input.path() + u'/';
    if (upper)
        f.click("Option1");
    f.window->controls().setEnabled(Button::Command1, true);
    f.click("Command1");
    ASSERT_EQ(f.fakes.messages.texts().size(), 1) << f.fakes.messages.texts().join("\n").toStdString();

    const SiteWalk walk = walkSite(output.path());
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
    // Previews of the eight pictures, and screen images of all but the small JPEG and GIF.
    EXPECT_EQ(walk.webImages, 8 + 6);
    int webImages = 0;
    for (QDirIterator it(output.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = QDir(output.path()).relativeFilePath(it.next());
        if (!file.contains(u'/'))
            continue;
        webImages +=
            file.contains(upper ? "_ANTEPRIMA." : "_anteprima.") || file.contains(upper ? "_SCHERMO." : "_schermo.");
        EXPECT_TRUE(walk.targets.contains(file)) << file.toStdString() << " is reached by no reference";
    }
    // Files of their own: the previews of all but the small JPEG and GIF, and the screen
    // images of the five that need one larger than their preview.
    EXPECT_EQ(webImages, 6 + 5);
}

INSTANTIATE_TEST_SUITE_P(BothCases, PictureSites, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) { return row.param ? "upper" : "lower"; });

}  // namespace
}  // namespace gal::test
