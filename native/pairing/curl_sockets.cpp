#include "pairing/curl_sockets.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vendaro::pairing {

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
};

std::optional<FileId> file_id(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

}  // namespace

curl_socket_t SocketWatches::on_open(void* user, curlsocktype, curl_sockaddr* address) {
  auto& self = *static_cast<SocketWatches*>(user);
  // Close-on-exec: print helpers started meanwhile must not hold connections.
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD) return fd;
  // A watch still filed under this number belongs to a socket libcurl closed
  // without telling us.
  self.end(fd);
  if (const auto id = file_id(fd)) self.opened_[fd] = Identity{id->device, id->inode};
  return fd;
}

int SocketWatches::on_close(void* user, curl_socket_t fd) {
  auto& self = *static_cast<SocketWatches*>(user);
  self.end(fd);
  self.opened_.erase(fd);
  return ::close(fd);
}

std::shared_ptr<SocketWatch> SocketWatches::want(curl_socket_t fd, int what) {
  const auto it = watches_.find(fd);
  std::shared_ptr<SocketWatch> watch = it == watches_.end() ? nullptr : it->second;
  if (what == CURL_POLL_REMOVE) {
    if (!watch) return nullptr;
    watch->wanted = 0;
    // A pooled connection stays watched until libcurl closes it (a wait still
    // armed on it is ignored when it fires); any other socket is done with.
    if (!kept_connection(*watch)) end(fd);
    return nullptr;
  }
  // Idle since its last transfer: the number may be another socket's by now.
  if (watch && watch->wanted == 0 && !kept_connection(*watch)) {
    end(fd);
    watch = nullptr;
  }
  if (!watch) watch = watch_for(fd);
  if (watch) watch->wanted = what;
  return watch;
}

std::shared_ptr<SocketWatch> SocketWatches::watch_for(curl_socket_t fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  const auto id = file_id(copy);
  auto watch = std::make_shared<SocketWatch>(context_, fd);
  boost::system::error_code ec;
  watch->copy.assign(copy, ec);
  if (ec || !id) {
    if (ec) ::close(copy);
    return nullptr;
  }
  watch->device = id->device;
  watch->inode = id->inode;
  watches_[fd] = watch;
  return watch;
}

bool SocketWatches::kept_connection(const SocketWatch& watch) const {
  const auto opened = opened_.find(watch.fd);
  if (opened == opened_.end() || opened->second.device != watch.device || opened->second.inode != watch.inode)
    return false;
  const auto now = file_id(watch.fd);
  return now && now->device == watch.device && now->inode == watch.inode;
}

void SocketWatches::end(curl_socket_t fd) {
  const auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  it->second->ended = true;
  boost::system::error_code ec;
  it->second->copy.close(ec);  // ends its waits; libcurl's socket is not touched
  watches_.erase(it);
}

void SocketWatches::end_all() {
  for (auto& [fd, watch] : watches_) {
    watch->ended = true;
    boost::system::error_code ec;
    watch->copy.close(ec);
  }
  watches_.clear();
}

}  // namespace vendaro::pairing
