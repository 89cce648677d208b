// The program ended during a build, by "F I N E" or by closing the window, at several
// points: the build stops taking files and leaves a site that works, and every listed file
// keeps its bytes under the name it had or the one the build gave it.
#include "generation/album_naming.h"
#include "platform/text_rules.h"
#include "tests/site_walker.h"
#include "tests/window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace gal::test {
namespace {

constexpr int listed = 14;
constexpr int perFolder = 5;

QString listedName(int i) { return QStringLiteral("Foto%1.JPG").arg(i, 2, 10, QChar(u'0')); }
QByteArray content(int i) { return "foto " + QByteArray::number(i) + QByteArray(i * 1000, char('a' + i)); }

enum class Point { CopyStarted, ResourceCopy, FailureBox };
enum class How { Fine, Close };

struct Ending {
    const char *name;
    Point point;
    int at;  // the copy that has just started, for CopyStarted
    How how;
    QList<int> placed;  // the listed files in the site, in order
    int taken;  // the listed files from the front that the build renamed
};

void PrintTo(const Ending &e, std::ostream *os) { *os << e.name; }

class EndingABuild : public testing::TestWithParam<std::tuple<Ending, bool>> {};

TEST_P(EndingABuild, LeavesAWorkingSite)
{
    const Ending &e = std::get<0>(GetParam());
    const bool upper = std::get<1>(GetParam());
    WindowFixture f;
    QTemporaryDir work;
    const QString foto = work.path() + "/Foto/";
    for (int i = 1; i <= listed; ++i) {
        writeFile(foto + listedName(i), content(i));
        f.window->controls().listAppend(foto + listedName(i));
    }
    const QString out = work.path() + "/Sito/";
    QDir().mkpath(out);
    if (upper)
        f.click("Option1");
    f.window->controls().setText(TextBox::txtNUM_FILE, QString::number(listed));
    f.window->controls().setText(TextBox::txtMAX_N_FILES, QString::number(perFolder));
    f.window->controls().setText(TextBox::txtNOME_FILE_HTM, out + "index.htm");
    f.window->controls().setEnabled(Button::Command1, true);

    auto end = [&] {
        if (e.how == How::Fine)
            f.click("cmdFINE");
        else
            f.window->close();
    };
    int copies = 0;
    f.fakes.progress.onReport = [&](const QString &report) {
        if (e.point == Point::CopyStarted && report.startsWith("buildCopying") && ++copies == e.at)
            end();
    };
    f.fakes.events.hook = [&] {
        if (e.point == Point::ResourceCopy && f.fakes.progress.phase() == ProgressModel::Phase::Resources
            && !f.fakes.events.quit)
            end();
    };
    if (e.point == Point::FailureBox) {
        // The third file, renamed into the chosen case before its copy.
        f.fakes.fs.fail(FaultyFileSystem::Copy, FaultyFileSystem::Source, foto + inCase(listedName(3), upper), 57);
        f.fakes.messages.onShown = [&](const FakeMessages::Shown &box) {
            if (box.kind == FakeMessages::Ok)
                end();
        };
    }
    f.click("Command1");
    ASSERT_TRUE(f.fakes.events.quit);

    // The links of the site, and nothing more asked of the ending program.
    const SiteWalk walk = walkSite(out);
    EXPECT_TRUE(walk.broken.isEmpty()) << walk.report().toStdString();
    for (const QString &text : f.fakes.messages.texts())
        EXPECT_TRUE(text.startsWith("Errore nella copia delle immagini")) << text.toStdString();

    // The page ends its table and carries its footer.
    const QString page = out + inCase("index.htm", upper);
    // The footer template, under its name in the chosen case or as the resource set lists it.
    QByteArray footer = readFile(QStringLiteral(GAL_PROGRAM_DIR) + u'/' + inCase("piede.htm", upper));
    if (footer.isEmpty())
        footer = readFile(QStringLiteral(GAL_PROGRAM_DIR "/PIEDE.HTM"));
    ASSERT_FALSE(footer.isEmpty());
    const QByteArray written = readFile(page);
    EXPECT_TRUE(written.endsWith(" </tr>\r\n</table>\r\n</center></div>\r\n" + footer)) << written.right(300).data();
    for (const QString &resource : naming::pageResources())
        EXPECT_TRUE(QFileInfo::exists(out + inCase(resource, upper))) << resource.toStdString();

    // Each placed file whole in its place, each album folder closed; nothing more.
    for (int k = 0; k < e.placed.size(); ++k) {
        const QString album = out + naming::albumFolder(k / perFolder + 1, upper) + u'/';
        EXPECT_EQ(readFile(album + naming::copyName(k % perFolder + 1, inCase("jpg", upper), upper)),
                  content(e.placed[k]))
            << k;
        EXPECT_TRUE(QFileInfo::exists(album + naming::menuPage(upper))) << album.toStdString();
        for (const QString &image : naming::folderImages())
            EXPECT_TRUE(QFileInfo::exists(album + inCase(image, upper))) << album.toStdString();
    }
    const int folders = int(e.placed.size() + perFolder - 1) / perFolder;
    const QString lastAlbum = out + naming::albumFolder(folders, upper) + u'/';
    const int inLast = int(e.placed.size()) - (folders - 1) * perFolder;
    EXPECT_FALSE(QFileInfo::exists(lastAlbum + naming::copyName(inLast + 1, inCase("jpg", upper), upper)));
    // No folder beyond, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(out + naming::albumFolder(folders + 1, upper)));

    // The user's files: the ones taken under their new names, the others untouched.
    QStringList sources = QDir(foto).entryList(QDir::Files);
    EXPECT_EQ(sources.size(), listed);
    for (int i = 1; i <= listed; ++i) {
        const QString name = i <= e.taken ? inCase(listedName(i), upper) : listedName(i);
        EXPECT_EQ(readFile(foto + name), content(i)) << name.toStdString();
    }
}

const Ending endings[] = {
    {"first_file", Point::CopyStarted, 1, How::Fine, {1}, 1},
    {"middle_of_a_folder", Point::CopyStarted, 3, How::Close, {1, 2, 3}, 3},
    {"last_file_of_a_full_folder", Point::CopyStarted, 5, How::Fine, {1, 2, 3, 4, 5}, 5},
    {"first_file_of_the_second_folder", Point::CopyStarted, 6, How::Close, {1, 2, 3, 4, 5, 6}, 6},
    {"resource_copy", Point::ResourceCopy, 0, How::Close, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 14},
    // The next file was taken while the failed one was being copied; its copy is let end.
    {"failed_copy_box", Point::FailureBox, 0, How::Fine, {1, 2, 4}, 4},
};

INSTANTIATE_TEST_SUITE_P(BothCases, EndingABuild, testing::Combine(testing::ValuesIn(endings), testing::Bool()),
                         [](const auto &row) {
                             return std::string(std::get<0>(row.param).name)
                                 + (std::get<1>(row.param) ? "_upper" : "_lower");
                         });

}  // namespace
}  // namespace gal::test
