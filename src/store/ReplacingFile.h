// A file written beside its target and put in the target's place only when it is complete.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Until Commit the earlier file under the target's name stays exactly as it was. The new content is
// written into a file without a name in the target's folder, so a failed or interrupted write leaves
// neither a half-written target nor a working file behind; Commit syncs it, gives it a working name
// and renames it over the target in one step. Where the file system offers no nameless files, a
// hidden working file beside the target is used and removed on failure.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target);
    ~ReplacingFile(); // discards what was written unless committed
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // false with errorText() when the folder is missing, the target is a folder or nothing can be
    // written there.
    bool open();
    // The new content (opened for reading and writing).
    QFile &device() { return m_file; }
    // Puts the complete file in the target's place; false with errorText() when that fails (the
    // earlier file then stays as it was).
    bool commit();
    // Drops what was written.
    void discard();
    QString target() const { return m_target; }
    // German reason of the last failure, e.g. "Der Ordner ist schreibgeschützt."
    QString errorText() const { return m_error; }

    // Writes data as the new content of target in one go; false with *error set on failure.
    static bool write(const QString &target, const QByteArray &data, QString *error = nullptr);

private:
    bool fail(int error);

    QString m_target;
    QString m_named; // the hidden working file where nameless files are not possible
    QFile m_file;
    int m_fd = -1;
    QString m_error;
};

class Win1252Writer;
// Ends a text file that `writer` wrote into `out`: appends the check line when withCheckLine and puts
// the file in its target's place. Throws EDatabaseError when a line, the check line or the file
// failed ("Die Datei \"shownName\" konnte nicht vollständig geschrieben werden.") or the file could
// not take the target's place (the reason); the earlier file then stays as it was.
void FinishTextFile(ReplacingFile &out, const Win1252Writer &writer, const QString &shownName, bool withCheckLine);

// The check that every program output path passes before work starts: the folder must exist and the
// name must not be a folder. Answers an empty text when the file can be written there, else the
// German reason ("Der Ordner \"…\" existiert nicht.").
QString OutputPathProblem(const QString &file);
// Why a file could not be written in place of target before anything is written: none, the path
// (see OutputPathProblem), a write-protected folder, or a write-protected earlier file.
enum class ReplaceProblem { None, Path, FolderLocked, FileLocked };
ReplaceProblem ReplaceProblemOf(const QString &target);
// The German text of that problem ("Die Datei \"…\" kann nicht geschrieben werden: Der Ordner ist
// schreibgeschützt."); empty when there is none.
QString WriteProblemText(const QString &target);
// The same for a folder the user names for output files: it must exist and be a folder.
QString OutputFolderProblem(const QString &folder);
// The file name with extension (".CSV") appended when the name has none; a given extension is kept
// exactly.
QString WithDefaultExtension(const QString &file, const QString &extension);
