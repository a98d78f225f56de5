/*
 * Tests where the program keeps its data and how templates reach that folder. ChooseProgramFolder
 * is a pure function fed with a table of option, environment, XDG, home, executable and share
 * inputs. InstalledShareDir is checked against a temporary tree that first lacks and then has the
 * share folder's src directory. CopyMissingTemplates copies from a share folder into a data folder
 * and returns one message per problem it meets.
 */
#include "shell/ProgramLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Creates the parent folders first so any nested path can be written. The ASSERT returns only from
// this helper.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns the marker "(fehlt)" for a missing file, so a failed comparison shows the absence
    // instead of an empty string.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}
} // namespace

TEST(ProgramLocation, theProgramFolderFollowsOptionEnvironmentAndInstallation)
{
    const QString installed = QStringLiteral("/usr/share/nivaro");
    struct Case
    {
        const char *option, *environment, *xdg;
        bool isInstalled;
        const char *expected;
    } cases[] = {
        {"/o", "/e", "/x", true, "/o"}, // --datadir wins
        {"", "/e", "/x", true, "/e"},   // then NIVARO_DATADIR
        {"", "/e", "", false, "/e"},
        {"", "", "/x", false, "/usr/local/src/nivaro/build/app"}, // build tree: beside the executable
        {"", "", "/x/data", true, "/x/data/Nivaro"},              // installed: the user's data folder
        {"", "", "", true, "/home/bauer/.local/share/Nivaro"},
        {"", "", "relativ/daten", true, "/home/bauer/.local/share/Nivaro"}, // a relative XDG_DATA_HOME is ignored
    };
    for (const Case &c : cases) {
        // The home folder and the executable folder are the same in every case. The share folder
        // is passed only when the case is installed, so an empty string marks a build tree.
        const ProgramLocationInputs in{QString::fromUtf8(c.option),
                                       QString::fromUtf8(c.environment),
                                       QString::fromUtf8(c.xdg),
                                       QStringLiteral("/home/bauer"),
                                       QStringLiteral("/usr/local/src/nivaro/build/app"),
                                       c.isInstalled ? installed : QString()};
        // The case's inputs are printed on failure, since the table rows themselves carry no
        // names.
        EXPECT_EQ(ChooseProgramFolder(in), QString::fromUtf8(c.expected))
            << c.option << " | " << c.environment << " | " << c.xdg << " | " << c.isInstalled;
    }
}

TEST(ProgramLocation, anInstallationIsRecognisedByItsReadOnlyFilesBesideTheExecutable)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("usr/bin"));
    QDir(root.path()).mkpath(QStringLiteral("build/app"));
    // Without usr/share/.../src beside usr/bin, the folder counts as not installed.
    EXPECT_EQ(InstalledShareDir(root.filePath(QStringLiteral("usr/bin"))), QString());
    QDir(root.path()).mkpath(QStringLiteral("usr/share/nivaro/src"));
    EXPECT_EQ(InstalledShareDir(root.filePath(QStringLiteral("usr/bin"))),
              root.filePath(QStringLiteral("usr/share/nivaro")));
    // build/app has no share folder beside it, so it stays a build tree.
    EXPECT_EQ(InstalledShareDir(root.filePath(QStringLiteral("build/app"))), QString());
}

TEST(ProgramLocation, missingTemplatesAreCopiedAndTheUsersOwnAreKept)
{
    QTemporaryDir root;
    const QString share = root.filePath(QStringLiteral("share"));
    const QString folder = root.filePath(QStringLiteral("daten"));
    writeFile(share + QStringLiteral("/src/ListeN.srcx"), "installiert N");
    writeFile(share + QStringLiteral("/src/ListeP.src"), "installiert P");
    writeFile(share + QStringLiteral("/src/liesmich.txt"), "keine Vorlage");
    QFile::setPermissions(share + QStringLiteral("/src/ListeP.src"),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    writeFile(folder + QStringLiteral("/src/ListeN.srcx"), "eigene N");

    // An empty list means no problems. The user's own ListeN.srcx is kept, the missing .src is
    // copied, and the .txt is ignored because it is no template.
    EXPECT_EQ(CopyMissingTemplates(share, folder), QStringList());
    EXPECT_EQ(readFile(folder + QStringLiteral("/src/ListeN.srcx")), "eigene N");
    EXPECT_EQ(readFile(folder + QStringLiteral("/src/ListeP.src")), "installiert P");
    EXPECT_TRUE(QFile::permissions(folder + QStringLiteral("/src/ListeP.src")) & QFile::WriteOwner);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/src/liesmich.txt")));

    // A program folder whose "src" cannot be made: a message, nothing else.
    const QString blocked = root.filePath(QStringLiteral("blockiert"));
    // A plain file named src blocks the folder from being created, which must yield exactly one
    // message.
    writeFile(blocked + QStringLiteral("/src"), "eine Datei");
    const QStringList problems = CopyMissingTemplates(share, blocked);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("kann nicht angelegt werden"))) << problems[0].toStdString();
}
