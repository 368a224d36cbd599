// quorlin_bench_trees: makes the trees the benchmarks run on, and warms them before a round.
//
//   quorlin_bench_trees pair --seed S --files N --out DIR
//       DIR/left and DIR/right with N regular files each (see tree_plan.h), DIR/summary.txt
//   quorlin_bench_trees big --seed S --mib M --out DIR
//       DIR/left/big.bin and DIR/right/big.bin, the same M MiB of bytes, DIR/summary.txt
//   quorlin_bench_trees warm [--data] PATH...
//       walks every folder and examines every entry below the paths (and with --data reads every
//       file), so that a round starts with the folders, inodes and bytes in memory
//
// The same arguments make the same bytes, whatever the number of threads. DIR must not exist yet
// or be empty; bench/run writes into a scratch folder and renames it when the tree is complete.

#include "random_stream.h"
#include "tree_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorlin::bench {

namespace {

// Ends the whole process with status 1, also when a worker thread calls it, so callers need no
// error path of their own. Files already written stay on disk.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "quorlin_bench_trees: %s\n", message.c_str());
    std::exit(1);
}

// hardware_concurrency() returns 0 when the count is unknown, and the clamp turns that into one
// thread. A machine with 64 hardware threads gets 8.
unsigned thread_count() {
    return std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
}

// Runs work(thread_index) on thread_count() threads and waits for them.
template <typename Work>
void on_threads(Work work) {
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < thread_count(); ++t) {
        // Each thread gets its own copy of work, but the callers' lambdas capture by reference, so
        // the copies share one counter and one set of inputs.
        threads.emplace_back(work, t);
    }
    // The join must come before the return: the workers use locals of the caller through those
    // references.
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// A page-aligned buffer; reads from the page cache into unaligned buffers are much slower.
struct AlignedBuffer {
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to whole
    // pages: 5000 becomes 9095 / 4096 = 2 pages, 8192 bytes.
    explicit AlignedBuffer(std::size_t size)
        : data(static_cast<unsigned char*>(std::aligned_alloc(4096, (size + 4095) / 4096 * 4096))) {
        if (data == nullptr) {
            die("out of memory");
        }
    }
    // Memory from aligned_alloc is released with free(), not delete. Copying is disabled because
    // two owners would free the same block twice.
    ~AlignedBuffer() { std::free(data); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    unsigned char* data;
};

void make_folder(const std::string& path) {
    // mkdir makes one level only, so callers must create parents first. EEXIST is accepted because
    // DIR may be there already.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        die("cannot create " + path + ": " + std::strerror(errno));
    }
}

void write_all(int fd, const unsigned char* data, std::size_t size, const std::string& path) {
    // write() may take fewer bytes than it was given, so the loop goes on from where it stopped.
    // EINTR means nothing was written and the same call is repeated. With size 0 nothing is
    // written, and an empty file comes from the open() alone.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            die("cannot write " + path + ": " + std::strerror(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void write_file(const std::string& path, const unsigned char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        die("cannot create " + path + ": " + std::strerror(errno));
    }
    write_all(fd, data, size, path);
    // Some file systems report a failed write only at close, so the result is checked before the
    // file counts as written.
    if (::close(fd) != 0) {
        die("cannot close " + path + ": " + std::strerror(errno));
    }
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::uint64_t number_argument(const char* text, const char* what) {
    char* end = nullptr;
    // strtoull reports overflow through errno and does not clear it on success, so an older error
    // would look like a failure here. The test below also refuses text without digits and text
    // with a tail, such as "12k".
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') {
        die(std::string("not a number for ") + what + ": " + text);
    }
    return value;
}

// Zero in files or mib and an empty out stand for "not given"; make_pair and make_big refuse them.
// A missing seed is no error and means 1.
struct Options {
    std::uint64_t seed = 1;
    std::uint64_t files = 0;
    std::uint64_t mib = 0;
    std::string out;
    bool data = false;
    std::vector<std::string> paths;
};

Options parse(int argc, char** argv) {
    Options options;
    // argv[1] is the command, so options start at index 2.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option. For "--seed 7 --out d", i goes from 2 to 3 inside the call and the loop
        // continues at 4.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                die("missing value after " + arg);
            }
            return argv[++i];
        };
        if (arg == "--seed") {
            options.seed = number_argument(value(), "--seed");
        } else if (arg == "--files") {
            options.files = number_argument(value(), "--files");
        } else if (arg == "--mib") {
            options.mib = number_argument(value(), "--mib");
        } else if (arg == "--out") {
            options.out = value();
        } else if (arg == "--data") {
            options.data = true;
        } else if (!arg.empty() && arg[0] == '-') {
            die("unknown option " + arg);
        } else {
            // Bare words are gathered for every command, but only warm reads them.
            options.paths.push_back(arg);
        }
    }
    return options;
}

// ---- pair -----------------------------------------------------------------------------------

void make_pair(const Options& options) {
    if (options.out.empty() || options.files == 0) {
        die("pair needs --files N (N > 0) and --out DIR");
    }
    const TreePlan plan = plan_tree_pair(options.seed, options.files);
    const std::string roots[2] = {options.out + "/left", options.out + "/right"};
    make_folder(options.out);
    for (const std::string& root : roots) {
        make_folder(root);
    }
    // The plan lists a parent before its children, which lets make_folder work one level at a
    // time. The entry with an empty path is the root, already made above.
    for (const PlannedFolder& folder : plan.folders) {
        if (folder.path.empty()) {
            continue;
        }
        if (folder.side != FolderSide::RightOnly) {
            make_folder(roots[0] + "/" + folder.path);
        }
        if (folder.side != FolderSide::LeftOnly) {
            make_folder(roots[1] + "/" + folder.path);
        }
    }

    // Each thread allocates one buffer that holds the largest file of either side, so no fill can
    // run past it. Starting at 1 keeps the allocation from being zero bytes when all files are
    // empty.
    std::uint32_t largest = 1;
    for (const PlannedFile& file : plan.files) {
        largest = std::max({largest, file.left_size, file.right_size});
    }
    // Every next++ hands out an index once, so no two threads write the same file. Which thread
    // gets it does not matter, since the bytes depend on the planned file alone.
    std::atomic<std::size_t> next{0};
    on_threads([&](unsigned) {
        AlignedBuffer buffer(largest);
        std::string path;
        for (std::size_t i = next++; i < plan.files.size(); i = next++) {
            const PlannedFile& file = plan.files[i];
            const std::string& folder = plan.folders[file.folder].path;
            for (int side = 0; side < 2; ++side) {
                // The buffer is filled afresh for each side, so a byte changed for the right copy
                // never reaches a left one.
                const std::uint32_t size = side == 0 ? file.left_size : file.right_size;
                if ((side == 0 && file.kind == FileKind::OnlyRight) ||
                    (side == 1 && file.kind == FileKind::OnlyLeft)) {
                    continue;
                }
                // Both sides draw from the same stream, so a size difference keeps a common
                // prefix and a same-size pair differs in exactly one byte.
                RandomStream(file.seed).fill(buffer.data, size);
                // XOR with a value other than zero is sure to change the byte, whatever the stream
                // put there. The planner gives these files at least one byte and keeps differ_at
                // below the size.
                if (side == 1 && file.kind == FileKind::SameSizeDiffer) {
                    buffer.data[file.differ_at] ^= 0x5a;
                }
                path = roots[side];
                if (!folder.empty()) {
                    path += '/';
                    path += folder;
                }
                path += '/';
                path += file.name;
                write_file(path, buffer.data, size);
            }
        }
    });
    // Written after all workers have been joined, so the summary appears only once every planned
    // file is complete.
    write_text(options.out + "/summary.txt", summary_text(plan, options.seed));
}

// ---- big ------------------------------------------------------------------------------------

void make_big(const Options& options) {
    if (options.out.empty() || options.mib == 0) {
        die("big needs --mib M (M > 0) and --out DIR");
    }
    make_folder(options.out);
    make_folder(options.out + "/left");
    make_folder(options.out + "/right");
    const std::string paths[2] = {options.out + "/left/big.bin", options.out + "/right/big.bin"};
    // All threads share these two descriptors. That works because pwrite carries its own offset
    // and leaves the file position alone.
    int fds[2];
    for (int side = 0; side < 2; ++side) {
        fds[side] = ::open(paths[side].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fds[side] < 0) {
            die("cannot create " + paths[side] + ": " + std::strerror(errno));
        }
    }
    // Chunks of 8 MiB, each from a stream of its own, written to both files at their offsets.
    constexpr std::size_t kChunk = 8 << 20;
    const std::uint64_t total = options.mib << 20;
    // Rounded up so that a partial chunk at the end counts: 20 MiB gives 3 chunks.
    const std::uint64_t chunks = (total + kChunk - 1) / kChunk;
    std::atomic<std::uint64_t> next{0};
    on_threads([&](unsigned) {
        AlignedBuffer buffer(kChunk);
        for (std::uint64_t c = next++; c < chunks; c = next++) {
            const std::uint64_t offset = c * kChunk;
            // Only the last chunk can be short. With 20 MiB, chunk 2 starts at 16 MiB and takes
            // the remaining 4 MiB.
            const auto size =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, total - offset));
            // The stream is derived from the chunk number, not from the thread, so the bytes stay
            // the same however the chunks are shared out. One fill serves both sides, which makes
            // the two files equal.
            RandomStream(RandomStream::derive(options.seed, c)).fill(buffer.data, size);
            for (int side = 0; side < 2; ++side) {
                std::size_t done = 0;
                while (done < size) {
                    const ssize_t n = ::pwrite(fds[side], buffer.data + done, size - done,
                                               static_cast<off_t>(offset + done));
                    if (n < 0 && errno == EINTR) {
                        continue;
                    }
                    // A return of 0 also ends the program, since done would not advance and the
                    // loop would never finish.
                    if (n <= 0) {
                        die("cannot write " + paths[side] + ": " + std::strerror(errno));
                    }
                    done += static_cast<std::size_t>(n);
                }
            }
        }
    });
    for (int side = 0; side < 2; ++side) {
        if (::close(fds[side]) != 0) {
            die("cannot close " + paths[side] + ": " + std::strerror(errno));
        }
    }
    write_text(options.out + "/summary.txt",
               "seed=" + std::to_string(options.seed) + "\nbytes=" + std::to_string(total) + "\n");
}

// ---- warm -----------------------------------------------------------------------------------

// Lists every folder below path, examines every entry (which brings folders and inodes into
// memory) and gathers the regular files.
void walk(const std::string& path, std::vector<std::pair<std::string, off_t>>& files) {
    // A folder that cannot be opened is passed over and the walk goes on; only a path named on the
    // command line is fatal when it cannot be examined.
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return;
    }
    // Subfolders are kept until this folder is closed, so the recursion holds one open directory
    // at a time, however deep the tree is.
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        // Following these two entries would make the recursion endless.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct stat st {};
        // Symbolic links are examined but not followed, so a link to a parent folder cannot cause
        // a loop. An entry that disappears between readdir and this call is skipped.
        if (::fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(path + "/" + name);
        } else if (S_ISREG(st.st_mode)) {
            files.emplace_back(path + "/" + name, st.st_size);
        }
    }
    ::closedir(dir);
    for (const std::string& folder : folders) {
        walk(folder, files);
    }
}

void warm(const Options& options) {
    std::vector<std::pair<std::string, off_t>> files;
    for (const std::string& path : options.paths) {
        // stat() follows links here, unlike the walk, so a link named on the command line warms
        // its target.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            die("cannot examine " + path + ": " + std::strerror(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            walk(path, files);
        } else {
            files.emplace_back(path, st.st_size);
        }
    }
    // The walk above has already brought in folders and inodes, which is all that is asked for
    // without --data.
    if (!options.data) {
        return;
    }
    // Large files are read in ranges so that several threads share them.
    constexpr off_t kRange = off_t{64} << 20;
    // A range of one file, held as an index into files so that the path is not copied for each
    // range.
    struct Piece {
        std::size_t file;
        off_t offset;
        off_t length;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < files.size(); ++i) {
        off_t offset = 0;
        // A file of 150 MiB becomes ranges of 64, 64 and 22 MiB. The body runs once even for an
        // empty file, which gives a range of length 0: the file is opened but not read.
        do {
            pieces.push_back({i, offset, std::min(kRange, files[i].second - offset)});
            offset += kRange;
        } while (offset < files[i].second);
    }
    std::atomic<std::size_t> next{0};
    on_threads([&](unsigned) {
        constexpr std::size_t kBuffer = 1 << 20;
        // The bytes read are never looked at and each read overwrites the last; what counts is
        // that they stay in the page cache.
        AlignedBuffer buffer(kBuffer);
        for (std::size_t p = next++; p < pieces.size(); p = next++) {
            const Piece& piece = pieces[p];
            const int fd = ::open(files[piece.file].first.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            off_t offset = piece.offset;
            const off_t end = piece.offset + piece.length;
            while (offset < end) {
                const auto want = static_cast<std::size_t>(std::min<off_t>(kBuffer, end - offset));
                const ssize_t n = ::pread(fd, buffer.data, want, offset);
                // An error or an early end of file, for instance after the file shrank since the
                // walk, ends this range only.
                if (n <= 0) {
                    break;
                }
                offset += n;
            }
            ::close(fd);
        }
    });
}

}  // namespace

}  // namespace quorlin::bench

int main(int argc, char** argv) {
    using namespace quorlin::bench;
    const std::string command = argc > 1 ? argv[1] : "";
    // Options are parsed before the command is checked, so an unknown option ends with status 1
    // even when the command is wrong too. An unknown or absent command gives the usage text and
    // status 2.
    const Options options = parse(argc, argv);
    if (command == "pair") {
        make_pair(options);
    } else if (command == "big") {
        make_big(options);
    } else if (command == "warm") {
        warm(options);
    } else {
        std::fprintf(stderr,
                     "usage: quorlin_bench_trees pair --seed S --files N --out DIR\n"
                     "       quorlin_bench_trees big --seed S --mib M --out DIR\n"
                     "       quorlin_bench_trees warm [--data] PATH...\n");
        return 2;
    }
    return 0;
}
