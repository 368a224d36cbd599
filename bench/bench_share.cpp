// quorlin_bench_share [--delay-us N] [--no-types] [--threads N] [--cache-s S] SOURCE MOUNTPOINT:
// a file system of the bench's own that stands for a network share. It shows the folder SOURCE at
// MOUNTPOINT, read only, and passes every call through to it, each after a wait of N microseconds
// (1000 unless told): a status call, a listing, an open, a read, a close. Its calls are served by
// up to --threads threads (64 unless told), so that calls in flight wait side by side as they do on
// a share, and the kernel keeps what a lookup or a status call told for --cache-s seconds (1 unless
// told), as the clients of shares do. With --no-types a listing gives no entry types (DT_UNKNOWN),
// as many shares give none, so that a reader must ask the type of each entry.
//
// It stays in the foreground until it is unmounted (umount MOUNTPOINT, or fusermount3 -u). It only
// reads: a call that would change SOURCE is refused by the kernel (read only) and has no handler
// here either.

#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct ShareOptions {
    std::string source;
    long delay_us = 1000;
    bool no_types = false;
    double cache_s = 1.0;
};

ShareOptions options;

// Every call waits this long first, as a call to a share waits on the network.
void wait_as_share() {
    timespec wait{};
    wait.tv_sec = options.delay_us / 1'000'000;
    wait.tv_nsec = (options.delay_us % 1'000'000) * 1000;
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The path under SOURCE of a path of the mount, which always begins with "/".
std::string source_path(const char* path) {
    return options.source + path;
}

void* share_init(fuse_conn_info* conn, fuse_config* cfg) {
    // The source's own inode numbers, so that two names of one file are one file here too.
    cfg->use_ino = 1;
    cfg->entry_timeout = options.cache_s;
    cfg->attr_timeout = options.cache_s;
    cfg->negative_timeout = options.cache_s;
    // A listing tells names (and types) only: each status is a call of its own, as on most shares.
    conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS);
    // Reads the kernel makes ahead of a reader are in flight together too.
    conn->max_background = 64;
    conn->congestion_threshold = 48;
    return nullptr;
}

int share_getattr(const char* path, struct stat* st, fuse_file_info* info) {
    wait_as_share();
    const int result = info != nullptr ? fstat(static_cast<int>(info->fh), st)
                                       : lstat(source_path(path).c_str(), st);
    return result == 0 ? 0 : -errno;
}

int share_readlink(const char* path, char* buffer, size_t size) {
    wait_as_share();
    const ssize_t n = readlink(source_path(path).c_str(), buffer, size - 1);
    if (n < 0) {
        return -errno;
    }
    buffer[n] = '\0';
    return 0;
}

int share_open(const char* path, fuse_file_info* info) {
    wait_as_share();
    const int fd = open(source_path(path).c_str(), info->flags);
    if (fd < 0) {
        return -errno;
    }
    info->fh = static_cast<uint64_t>(fd);
    return 0;
}

int share_read(const char* /*path*/, char* buffer, size_t size, off_t offset,
               fuse_file_info* info) {
    wait_as_share();
    const ssize_t n = pread(static_cast<int>(info->fh), buffer, size, offset);
    return n >= 0 ? static_cast<int>(n) : -errno;
}

int share_release(const char* /*path*/, fuse_file_info* info) {
    wait_as_share();
    close(static_cast<int>(info->fh));
    return 0;
}

int share_statfs(const char* path, struct statvfs* st) {
    wait_as_share();
    return statvfs(source_path(path).c_str(), st) == 0 ? 0 : -errno;
}

int share_access(const char* path, int mode) {
    wait_as_share();
    return access(source_path(path).c_str(), mode) == 0 ? 0 : -errno;
}

int share_opendir(const char* path, fuse_file_info* /*info*/) {
    wait_as_share();
    DIR* dir = opendir(source_path(path).c_str());
    if (dir == nullptr) {
        return -errno;
    }
    closedir(dir);
    return 0;
}

// The whole folder in one answer: one call, one wait.
int share_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/,
                  fuse_file_info* /*info*/, fuse_readdir_flags /*flags*/) {
    wait_as_share();
    DIR* dir = opendir(source_path(path).c_str());
    if (dir == nullptr) {
        return -errno;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        // The kernel takes an entry's type from the mode's type bits: none gives DT_UNKNOWN.
        if (!options.no_types && entry->d_type != DT_UNKNOWN) {
            st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        }
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) {
            break;
        }
    }
    const int error = errno;
    closedir(dir);
    return -error;
}

int share_releasedir(const char* /*path*/, fuse_file_info* /*info*/) {
    wait_as_share();
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quorlin_bench_share [--delay-us N] [--no-types] [--threads N] "
                 "[--cache-s S] SOURCE MOUNTPOINT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string threads = "64";
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--delay-us" && has_value) {
            options.delay_us = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--threads" && has_value) {
            threads = argv[++i];
        } else if (arg == "--cache-s" && has_value) {
            options.cache_s = std::strtod(argv[++i], nullptr);
        } else if (arg == "--no-types") {
            options.no_types = true;
        } else if (!arg.empty() && arg[0] != '-') {
            places.push_back(arg);
        } else {
            return usage();
        }
    }
    if (places.size() != 2 || options.delay_us < 0 || options.cache_s < 0) {
        return usage();
    }
    char* source = realpath(places[0].c_str(), nullptr);
    if (source == nullptr) {
        std::fprintf(stderr, "quorlin_bench_share: %s: %s\n", places[0].c_str(),
                     std::strerror(errno));
        return 1;
    }
    options.source = source;
    std::free(source);

    fuse_operations ops{};
    ops.init = share_init;
    ops.getattr = share_getattr;
    ops.readlink = share_readlink;
    ops.open = share_open;
    ops.read = share_read;
    ops.release = share_release;
    ops.statfs = share_statfs;
    ops.access = share_access;
    ops.opendir = share_opendir;
    ops.readdir = share_readdir;
    ops.releasedir = share_releasedir;

    // Foreground, read only, served by many threads at once.
    std::vector<std::string> fuse_args = {
        argv[0], "-f", "-o",
        "ro,fsname=quorlin_bench_share,max_threads=" + threads + ",max_idle_threads=" + threads,
        places[1]};
    std::vector<char*> fuse_argv;
    fuse_argv.reserve(fuse_args.size());
    for (std::string& arg : fuse_args) {
        fuse_argv.push_back(arg.data());
    }
    return fuse_main(static_cast<int>(fuse_argv.size()), fuse_argv.data(), &ops, nullptr);
}
