// A plain client for the program's loopback servers: the input goes out as
// it is, the write side is closed, and everything the server sends until
// it closes is collected. A server that neither answers nor closes within
// the limit is a fault of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string trocar(int porta, std::string_view pedido, std::chrono::milliseconds limite = std::chrono::seconds(8)) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) __builtin_trap();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(porta));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int c;
  do c = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  while (c != 0 && errno == EINTR);
  if (c != 0) __builtin_trap();
  std::string resposta;
  char buf[16384];
  const auto ate = std::chrono::steady_clock::now() + limite;
  std::size_t enviado = 0;
  bool fechouEscrita = false;
  for (;;) {
    if (!fechouEscrita && enviado == pedido.size()) {
      ::shutdown(s, SHUT_WR);
      fechouEscrita = true;
    }
    pollfd p{s, static_cast<short>(POLLIN | (fechouEscrita ? 0 : POLLOUT)), 0};
    auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(ate - std::chrono::steady_clock::now());
    if (falta.count() <= 0) __builtin_trap();  // neither answered nor closed
    // libFuzzer's own timer interrupts the calls now and then.
    if (::poll(&p, 1, static_cast<int>(falta.count())) < 0) {
      if (errno == EINTR) continue;
      __builtin_trap();
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // closed (or reset after the answer)
      resposta.append(buf, static_cast<std::size_t>(n));
      if (resposta.size() > (8u << 20)) __builtin_trap();
    } else if (p.revents & POLLOUT) {
      ssize_t n = ::send(s, pedido.data() + enviado, pedido.size() - enviado, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The server stopped reading (it answered and closed): read what it said.
        ::shutdown(s, SHUT_WR);
        fechouEscrita = true;
        continue;
      }
      enviado += static_cast<std::size_t>(n);
    }
  }
  ::close(s);
  return resposta;
}

// Every "@T@" becomes the token, every "@H@" the Host the server expects.
inline std::string comEndereco(std::string_view modelo, int porta, const std::string& token) {
  const std::string host = "127.0.0.1:" + std::to_string(porta);
  std::string r;
  r.reserve(modelo.size() + 64);
  for (std::size_t i = 0; i < modelo.size();) {
    if (modelo.substr(i, 3) == "@T@") {
      r += token;
      i += 3;
    } else if (modelo.substr(i, 3) == "@H@") {
      r += host;
      i += 3;
    } else {
      r += modelo[i++];
    }
  }
  return r;
}

}  // namespace fuzz
