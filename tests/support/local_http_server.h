#pragma once
// A tiny HTTP server on 127.0.0.1 for tests: every request gets the same
// answer, or none at all (the connection is held open until the client
// gives up). It runs on a thread of its own and goes with the object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class LocalHttpServer {
 public:
  enum class Mode { answer, hold };

  // `response` is sent as it stands (status line, headers, blank line).
  explicit LocalHttpServer(std::string response, Mode mode = Mode::answer)
      : response_(std::move(response)), mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~LocalHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Requests received (a connection that sent its header).
  int requests() const { return requests_; }
  // Held connections that the client closed.
  int hung_up() const { return hung_up_; }

 private:
  struct Client {
    int fd;
    std::string in;
    bool answered = false;
  };

  void run() {
    std::vector<Client> clients;
    while (!stop_) {
      std::vector<pollfd> fds{{fd_, POLLIN, 0}};
      for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) clients.push_back({c, {}});
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Client& c = clients[i - 1];
        char buf[4096];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n <= 0) {
          if (c.answered) ++hung_up_;
          ::close(c.fd);
          c.fd = -1;
          continue;
        }
        c.in.append(buf, static_cast<std::size_t>(n));
        if (c.answered || c.in.find("\r\n\r\n") == std::string::npos) continue;
        ++requests_;
        c.answered = true;  // held connections count as answered: the client waits
        if (mode_ == Mode::answer) {
          (void)::send(c.fd, response_.data(), response_.size(), MSG_NOSIGNAL);
          ::close(c.fd);
          c.fd = -1;
        }
      }
      std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
    }
    for (const auto& c : clients) ::close(c.fd);
  }

  std::string response_;
  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> hung_up_{0};
  std::thread thread_;
};

}  // namespace test_support
