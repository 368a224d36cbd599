/*
 * Gives two answers to the same question, which entries of a tree are left out: one from git run
 * as a process, one from a walk that asks a FolderFilter. GitSandbox keeps a folder with the tree
 * and, beside it, git's home and the user's rules, so neither shows up in the tree. Both sides
 * return sets of native paths relative to the root with "/" between, so a test can compare them
 * directly. init() has to come before the other git runs.
 */
#include "git_oracle.h"

#include "filters/rules_file.h"
#include "platform/file_system.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace quorlin::testing {

namespace {

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// With -z git ends each path with a NUL and quotes none, so names with spaces or bytes that are
// not UTF-8 arrive unchanged. Two paths split into three pieces, of which the empty last one is
// dropped.
std::set<std::string> split_nul(const QByteArray& out) {
    std::set<std::string> paths;
    for (const QByteArray& path : out.split('\0')) {
        if (!path.isEmpty()) {
            paths.insert(path.toStdString());
        }
    }
    return paths;
}

// The program's form of a native relative path: "\" between the names.
QString program_path(const std::string& root, const std::string& relative) {
    QString out = QString::fromStdString(root);
    std::size_t start = 0;
    // For d/.gitignore the loop adds \d and \.gitignore. After the last name start is size() + 1,
    // which ends it; an empty relative path gives the root alone.
    while (start <= relative.size() && !relative.empty()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        out += u'\\';
        FileSystem::append_from_native(out, relative.data() + start, end - start);
        start = end + 1;
    }
    return out;
}

// The rules of one file; one that cannot be read gives none, as git warns and goes on.
IgnoreRules rules_at(const FileSystem& fs, const QString& path, RulesLink link, Walked& walked) {
    const RulesFile file = read_rules_file(fs, path, link);
    if (file.outcome == RulesFile::Outcome::Unreadable) {
        walked.unreadable.push_back(path);
    }
    return IgnoreRules::parse(file.text);
}

// Asks the parent's filter about each entry and goes down only into folders that are kept, so a
// .gitignore inside a left-out folder is never read and cannot bring anything back. The ASSERT
// macros need a function that returns void, hence the result in walked; a failed one ends this
// call only, not its callers.
void walk(const FileSystem& fs, const std::string& root, const std::string& relative,
          const FolderFilter& filter, Walked& walked) {
    const std::string native = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(native.c_str());
    ASSERT_NE(dir, nullptr) << native;
    struct Entry {
        std::string name;
        bool folder;
    };
    // Collected first so that the directory is closed before the recursion; otherwise one would
    // stay open for each level.
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        std::string entry_path = native;
        entry_path += '/';
        entry_path += name;
        // lstat does not follow links, so a link to a folder counts as a file and is not entered,
        // as git treats it.
        ASSERT_EQ(::lstat(entry_path.c_str(), &st), 0);
        entries.push_back(Entry{name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    for (const Entry& entry : entries) {
        const QString name = FileSystem::from_native(entry.name.data(), entry.name.size());
        if (filter.left_out(name, entry.folder ? EntryKind::Folder : EntryKind::File)) {
            continue;
        }
        const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
        walked.entries.insert(path);
        if (!entry.folder) {
            walked.files.insert(path);
            continue;
        }
        const IgnoreRules own =
            rules_at(fs, program_path(root, path + "/.gitignore"), RulesLink::Refused, walked);
        walk(fs, root, path, filter.for_subfolder(name, own), walked);
    }
}

}  // namespace

GitSandbox::GitSandbox() {
    std::filesystem::create_directories(root());
    std::filesystem::create_directories(dir_.path().toStdString() + "/home");
}

GitSandbox::~GitSandbox() {
    // Runs before dir_ is destroyed, so QTemporaryDir finds the tree already gone. This form of
    // remove_all reports a failure in ignored, not by an exception, which must not leave a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_.path().toStdString(), ignored);
}

void GitSandbox::file(const std::string& relative, const std::string& bytes) const {
    write_bytes(root() + "/" + relative, bytes);
}

void GitSandbox::folder(const std::string& relative) const {
    std::filesystem::create_directories(root() + "/" + relative);
}

std::string GitSandbox::outside_file(const std::string& name, const std::string& bytes) const {
    std::string path = dir_.path().toStdString();
    path += '/';
    path += name;
    write_bytes(path, bytes);
    return path;
}

GitSandbox::Result GitSandbox::git(const QStringList& args, const QByteArray& input) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = dir_.path() + QStringLiteral("/home");
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // These two, set for instance when the tests run from a git hook, would point git at another
    // repository than the sandbox's.
    env.remove(QStringLiteral("GIT_DIR"));
    env.remove(QStringLiteral("GIT_WORK_TREE"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(root()));
    process.start(QStringLiteral("git"), args);
    Result result;
    if (!process.waitForStarted()) {
        return result;
    }
    process.write(input);
    // check-ignore --stdin reads to the end of its input; without the close it would wait for
    // more, and the wait below has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool GitSandbox::init() const {
    const Result result = git({QStringLiteral("init"), QStringLiteral("-q")});
    EXPECT_EQ(result.exit_code, 0)
        << "git cannot be run here (tools/setup installs it): " << result.err.toStdString();
    return result.exit_code == 0;
}

std::set<std::string> GitSandbox::git_ignored(const std::set<std::string>& paths) const {
    QByteArray input;
    for (const std::string& path : paths) {
        input += QByteArray::fromStdString(path);
        input += '\0';
    }
    const Result result = git(
        {QStringLiteral("check-ignore"), QStringLiteral("--stdin"), QStringLiteral("-z")}, input);
    // 0: some are ignored, 1: none is.
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.err.toStdString();
    return split_nul(result.out);
}

std::set<std::string> GitSandbox::git_untracked(const std::string& excludes_file) const {
    QStringList args;
    if (!excludes_file.empty()) {
        // -c has to stand before the subcommand, and it holds for this run only, so the sandbox's
        // configuration stays as it was.
        args << QStringLiteral("-c")
             << QStringLiteral("core.excludesFile=") + QString::fromStdString(excludes_file);
    }
    args << QStringLiteral("ls-files") << QStringLiteral("--others")
         << QStringLiteral("--exclude-standard") << QStringLiteral("-z");
    const Result result = git(args);
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    return split_nul(result.out);
}

// A name is one path component, so none may hold a "/" or be empty. None may contain {n}, {m} or
// {d} either: TreeGenerator::rule() replaces slots until none is found and might not end. The
// order counts too, since draws are indexes and a change gives other trees for the same seeds.
const std::vector<std::string>& name_pool() {
    static const std::vector<std::string> names = {
        "a",     "b",   "ab",     "abc",    "x.o",      "y.o",      "z.log", "keep.txt",
        "build", "doc", "src",    "Foo",    "foo",      "foo bar",  "a ",    "#c",
        "!n",    "[x]", "d1",     "d2",     "\xc3\xa9", "x.tar.gz", "t~",    ".hidden",
        "1",     "2x",  "lib.so", "keep.o", "out",      "cache",    "logs",  "B.O"};
    return names;
}

const std::vector<std::string>& rule_templates() {
    // {n} and {m} are names of the pool, {d} the name of a folder of the pool.
    static const std::vector<std::string> templates = {
        "{n}",          "{n}/",    "/{n}",    "/{n}/",    "!{n}",       "!{n}/",
        "*.o",          "*.log",   "!keep.*", "{d}/{n}",  "{d}/**/{n}", "**/{n}",
        "{d}/**",       "**/{d}/", "?",       "??",       "[ab]*",      "[!a]*",
        "[[:digit:]]*", "[a-c]",   "*~",      "*.tar.gz", "\\#c",       "\\!n",
        "#{n}",         "",        "{n}   ",  "a\\ ",     "{d}/*",      "*/{n}",
        "!{d}/",        "/**/{n}", "{n}/**/", "x[",       "!/{d}/{n}",  "{d}/?",
        "*.O",          "{n}*",    "*{m}",    "!*.o",     "{d}/{m}/",   "/{d}/**/{m}"};
    return templates;
}

std::set<std::string> GitSandbox::git_untracked_by(const std::string& excludes_file) const {
    const Result result =
        git({QStringLiteral("ls-files"), QStringLiteral("--others"),
             QStringLiteral("--exclude-from=") + QString::fromStdString(excludes_file),
             QStringLiteral("-z")});
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    return split_nul(result.out);
}

Walked walk_kept(const std::string& root, const QString& user_rules) {
    const FileSystem fs;
    Walked walked;
    const IgnoreRules info_exclude =
        rules_at(fs, program_path(root, ".git/info/exclude"), RulesLink::Followed, walked);
    const IgnoreRules own =
        rules_at(fs, program_path(root, ".gitignore"), RulesLink::Refused, walked);
    // GitEntries::LeftOut keeps the walk out of the .git that init() made, which git does not list
    // either.
    const FolderFilter filter = FolderFilter::for_root(IgnoreRules::parse(user_rules), info_exclude,
                                                       own, GitEntries::LeftOut);
    walk(fs, root, {}, filter, walked);
    return walked;
}

}  // namespace quorlin::testing
