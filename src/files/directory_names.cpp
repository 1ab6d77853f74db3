// The kept listings of the case-blind look-up. A listing holds the names of one
// directory (known by its device and inode, whatever path reached it), grouped
// by their case-folded form. A watch on the directory is set before it is read,
// so every change made after the read arrives as a notice and is applied at the
// next look-up: a directory is read again only when its listing cannot be
// trusted (the notice queue overflowed, the directory went away, or it changed
// with no notice at all, as a remote file system may).
#include "files/directory_names.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <unordered_map>

namespace {

constexpr size_t kMaxListings = 4;  // the data path and a few others
constexpr uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return folded;
}

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};   // the directory's time of change as last accounted for
  int watch = -1;
  bool noticed = false;  // notices arrived since `modified` was taken
  std::unordered_map<std::string, std::set<std::string>> names;  // folded -> names
};

struct Listings {
  int notices = -2;  // the inotify descriptor; -2 not opened yet, -1 none to be had
  std::vector<Listing> kept;
  long reads = 0;
};

Listings listings;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads every name of `directory` into `names`; false when it cannot be opened.
bool read_names(const std::string& directory,
                std::unordered_map<std::string, std::set<std::string>>* names) {
  ++listings.reads;
  names->clear();
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") (*names)[fold(name)].insert(name);
  }
  closedir(dir);
  return true;
}

void forget(size_t index) {
  Listing& listing = listings.kept[index];
  if (listing.watch >= 0) inotify_rm_watch(listings.notices, listing.watch);
  listings.kept.erase(listings.kept.begin() + static_cast<long>(index));
}

void apply(const inotify_event& event) {
  if (event.mask & IN_Q_OVERFLOW) {  // notices were lost: every listing is read again
    while (!listings.kept.empty()) forget(listings.kept.size() - 1);
    return;
  }
  for (size_t i = 0; i < listings.kept.size(); ++i) {
    Listing& listing = listings.kept[i];
    if (listing.watch != event.wd) continue;
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      if (event.mask & IN_IGNORED) listing.watch = -1;  // the kernel dropped it already
      forget(i);
      return;
    }
    listing.noticed = true;
    if (event.len == 0) return;
    const std::string name = event.name;  // NUL-padded by the kernel
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
      listing.names[fold(name)].insert(name);
    } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
      auto group = listing.names.find(fold(name));
      if (group != listing.names.end()) {
        group->second.erase(name);
        if (group->second.empty()) listing.names.erase(group);
      }
    }
    return;
  }
}

// Applies every notice that has arrived.
void take_notices() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(listings.notices, buffer, sizeof buffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      apply(*event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    // A read stops only when the queue is empty or its next notice does not
    // fit: with room left for the largest notice, none was waiting.
    if (static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
  }
}

std::vector<std::string> group_of(const std::unordered_map<std::string, std::set<std::string>>& names,
                                  const std::string& name) {
  auto group = names.find(fold(name));
  if (group == names.end()) return {};
  return {group->second.begin(), group->second.end()};
}

// The kept listing of the directory `info` describes, read now when it is not
// kept or cannot be trusted; null when none can be made.
Listing* listing_of(const std::string& directory, const struct stat& info) {
  for (Listing& listing : listings.kept) {
    if (listing.device != info.st_dev || listing.inode != info.st_ino) continue;
    // Every change of a local directory comes with its notice; one without any
    // was made where no notice reaches us.
    if (same_time(listing.modified, info.st_mtim) || listing.noticed) {
      listing.modified = info.st_mtim;
      listing.noticed = false;
      return &listing;
    }
    if (!read_names(directory, &listing.names)) return nullptr;
    listing.modified = info.st_mtim;
    return &listing;
  }
  if (listings.kept.size() >= kMaxListings) forget(0);
  // The watch is set before the read, so that no change after the read is missed.
  int watch = inotify_add_watch(listings.notices, directory.c_str(), kWatchedChanges);
  if (watch < 0) return nullptr;
  Listing fresh;
  fresh.device = info.st_dev;
  fresh.inode = info.st_ino;
  fresh.modified = info.st_mtim;
  fresh.watch = watch;
  // Two paths to one directory share one watch: its notices go to one listing.
  for (size_t i = 0; i < listings.kept.size(); ++i)
    if (listings.kept[i].watch == watch) listings.kept[i].watch = -1, forget(i);
  if (!read_names(directory, &fresh.names)) {
    inotify_rm_watch(listings.notices, watch);
    return nullptr;
  }
  listings.kept.push_back(std::move(fresh));
  return &listings.kept.back();
}

}  // namespace

std::vector<std::string> names_without_case(const std::string& directory, const std::string& name) {
  if (listings.notices == -2) {
    listings.notices = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (listings.notices < 0) listings.notices = -1;
  }
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  if (listings.notices >= 0) {
    take_notices();
    if (const Listing* listing = listing_of(directory, info)) return group_of(listing->names, name);
  }
  // No notices to be had: the directory is read for this look-up alone.
  std::unordered_map<std::string, std::set<std::string>> names;
  read_names(directory, &names);
  return group_of(names, name);
}

long directory_reads() { return listings.reads; }
