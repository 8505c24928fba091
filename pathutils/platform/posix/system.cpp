/*
 * Walks native paths down folders one O_PATH descriptor at a time. Walk runs a Walker, whose Run
 * hands each queued name to Step. Step opens the name in the folder held, then either enters it,
 * splices a link's target names in front of the queue (Follow), or drops the folder (End), which
 * stops the loop. The names of the folder reached are kept so that a resolved path is written only
 * when the walk succeeds.
 */
#include "pathutils/platform/posix/system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>

#include "ustring/ustring.h"

namespace KoPathUtils::platform {

void FdTraits::Close(int fd) { close(fd); }

UniqueFd OpenFolderNoFollow(int parent, const std::string& name) {
    return UniqueFd(openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

namespace {

// Counted by Follow, so the 41st link met ends the walk and a loop of links cannot run forever.
constexpr int kMostLinksFollowed = 40;

bool IsTrustedOwner(uid_t owner) { return owner == 0 || owner == geteuid(); }

bool HasTrustedOwner(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && IsTrustedOwner(status.st_uid);
}

// A deque lets names be taken from the front and a link's names be put back in front.
std::deque<std::string> Queue(std::vector<std::string> names) {
    return std::deque<std::string>(std::make_move_iterator(names.begin()),
                                   std::make_move_iterator(names.end()));
}

// The target of the link that `link` holds open (O_PATH | O_NOFOLLOW), or
// "" when it cannot be read whole.
std::string LinkTarget(int link) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(link, "", &target[0], target.size());
    // A length that fills the buffer may be cut off, so it is refused like a failed read: with
    // PATH_MAX 4096, 4096 bytes read gives "".
    if (length <= 0 || std::size_t(length) >= target.size()) return "";
    target.resize(std::size_t(length));
    return target;
}

// One walk in progress: the folder held, its path, and the names still to go.
class Walker {
public:
    Walker(UniqueFd start, const std::vector<std::string>& names, const WalkRules& rules,
           std::string* resolved)
        : folder_(std::move(start)),
          pending_(names.begin(), names.end()),
          rules_(rules),
          resolved_(resolved) {
        // Seeded with the names of the start's path so that ".." can drop one and Run can rebuild
        // the whole path.
        if (resolved_ != nullptr) where_ = Queue(NamesOfPath(*resolved_));
        if (folder_.valid() && rules_.trusted_owners_only && !HasTrustedOwner(folder_.get()))
            folder_.reset(-1);
    }

    UniqueFd Run() {
        // Once End or a failed Enter has made the folder invalid, the names still queued are
        // dropped.
        while (folder_.valid() && !pending_.empty()) {
            const std::string name = std::move(pending_.front());
            pending_.pop_front();
            Step(name);
        }
        if (folder_.valid() && resolved_ != nullptr) {
            resolved_->clear();
            for (const std::string& name : where_) *resolved_ += "/" + name;
            // where_ {"usr","lib"} gives "/usr/lib"; an empty where_ is the root.
            if (resolved_->empty()) *resolved_ = "/";
        }
        return std::move(folder_);
    }

private:
    void Step(const std::string& name) {
        if (name == ".") return;
        if (name == "..") {  // the root's own ".." is the root
            if (!where_.empty()) where_.pop_back();
            Enter(UniqueFd(openat(folder_.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC)));
            return;
        }
        // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so fstat can show it and
        // Follow can decide.
        UniqueFd next(openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid() && errno == ENOENT && rules_.make_missing &&
            (mkdirat(folder_.get(), name.c_str(), 0700) == 0 || errno == EEXIST)) {
            next.reset(openat(folder_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        struct stat status;
        if (!next.valid() || fstat(next.get(), &status) != 0) return End();
        if (S_ISLNK(status.st_mode)) return Follow(next.get(), status);
        if (!S_ISDIR(status.st_mode)) return End();
        where_.push_back(name);
        Enter(std::move(next));
    }

    // Holds `next` in place of the folder held, when the rules let it in.
    void Enter(UniqueFd next) {
        if (next.valid() && rules_.trusted_owners_only && !HasTrustedOwner(next.get()))
            next.reset(-1);
        folder_ = std::move(next);
    }

    // A link is followed only when root or the effective user owns both
    // the link and the folder it stands in: nobody else can then have set
    // where it leads.
    void Follow(int link, const struct stat& status) {
        // The counter only moves when the rules allow following. folder_ is still the folder the
        // link stands in.
        if (rules_.links != WalkRules::Links::kFollowTrusted || ++links_ > kMostLinksFollowed ||
            !IsTrustedOwner(status.st_uid) || !HasTrustedOwner(folder_.get())) {
            return End();
        }
        const std::string target = LinkTarget(link);
        if (target.empty()) return End();
        // An absolute target restarts at the root with where_ cleared; a relative one goes on in
        // the folder held.
        if (target[0] == '/') {
            where_.clear();
            Enter(UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)));
        }
        std::deque<std::string> names = Queue(NamesOfPath(target));
        // Inserted ahead of the rest in order: link "b" to "../c" with "d" still pending leaves
        // "..", "c", "d".
        pending_.insert(pending_.begin(), names.begin(), names.end());
    }

    void End() { folder_.reset(-1); }

    UniqueFd folder_;
    std::deque<std::string> pending_;
    // Held by reference; Walk and WalkNoFollow call Run within the expression that made the rules.
    const WalkRules& rules_;
    std::string* resolved_;
    std::deque<std::string> where_;
    int links_ = 0;
};

}  // namespace

std::vector<std::string> NamesOfPath(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // "a/b" traces as: "a" (0 to 1), "b" (2 to 3), then start 4 ends the loop; "" gives no names.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

UniqueFd Walk(UniqueFd start, const std::vector<std::string>& names, const WalkRules& rules,
              std::string* resolved) {
    return Walker(std::move(start), names, rules, resolved).Run();
}

UniqueFd WalkFromRoot(const std::string& path, const WalkRules& rules, std::string* resolved) {
    if (path.empty() || path[0] != '/') return UniqueFd();
    // A local copy, so the caller's path changes only when the walk succeeds.
    std::string root = "/";
    UniqueFd folder = Walk(UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), NamesOfPath(path),
                           rules, resolved != nullptr ? &root : nullptr);
    if (resolved != nullptr && folder.valid()) *resolved = root;
    return folder;
}

UniqueFd WalkNoFollow(UniqueFd start, const std::vector<std::string>& names) {
    return Walk(std::move(start), names, WalkRules{});
}

std::string NativePath(const ustring& windows_path) {
    std::string out;
    out.reserve(windows_path.length());
    for (const uint32_t c : windows_path) {
        if (c == u'\\') {
            out += '/';
            continue;
        }
        // encode_utf8 returns how many of these bytes it wrote; reserve is only a lower bound for
        // multi-byte text.
        char bytes[4];  // the most encode_utf8 writes
        out.append(bytes, ustring::encode_utf8(c, bytes));
    }
    return out;
}

}  // namespace KoPathUtils::platform
