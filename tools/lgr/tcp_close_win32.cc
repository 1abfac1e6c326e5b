#include "tools/lgr/tcp_close_win32.h"

#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace lgr {
namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(10);
// Room for a few thousand connections: reading the table costs tens of
// milliseconds under Wine, so it is read in one call whenever it fits.
constexpr std::size_t kFirstTableSize = 64 * 1024;
// The table can grow between asking its size and reading it.
constexpr int kReadAttempts = 4;

// A state, or nothing when the connection has left the table.
using StateLookup = std::optional<DWORD>;

// The pid-owner variants of the table cost ten times as much under Wine.
ULONG ReadRows(bool ipv6, std::vector<char>& table, ULONG& size) {
  if (ipv6) return GetTcp6Table(reinterpret_cast<MIB_TCP6TABLE*>(table.data()), &size, FALSE);
  return GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(table.data()), &size, FALSE);
}

bool ReadTable(bool ipv6, std::vector<char>& table, std::string& error) {
  ULONG size = kFirstTableSize;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    table.assign(size, '\0');
    const ULONG result = ReadRows(ipv6, table, size);
    if (result == NO_ERROR) return true;
    // A table with no rows is ERROR_NO_DATA on some versions: no connection.
    if (result == ERROR_NO_DATA) {
      table.assign(sizeof(MIB_TCP6TABLE), '\0');
      return true;
    }
    if (result != ERROR_INSUFFICIENT_BUFFER) {
      error = "cannot read the TCP connection table (error " + std::to_string(result) + ")";
      return false;
    }
    size += 16 * sizeof(MIB_TCP6ROW);
  }
  error = "the TCP connection table kept changing size";
  return false;
}

// Ports in the table are in network order in the low 16 bits.
bool SamePort(DWORD tablePort, u_short socketPort) {
  return static_cast<u_short>(tablePort & 0xFFFF) == socketPort;
}

StateLookup FindIpv4(const std::vector<char>& table, const sockaddr_in& local,
                     const sockaddr_in& remote) {
  const auto& rows = *reinterpret_cast<const MIB_TCPTABLE*>(table.data());
  for (DWORD i = 0; i < rows.dwNumEntries; ++i) {
    const MIB_TCPROW& row = rows.table[i];
    if (row.dwLocalAddr == local.sin_addr.s_addr && SamePort(row.dwLocalPort, local.sin_port) &&
        row.dwRemoteAddr == remote.sin_addr.s_addr && SamePort(row.dwRemotePort, remote.sin_port)) {
      return row.dwState;
    }
  }
  return std::nullopt;
}

StateLookup FindIpv6(const std::vector<char>& table, const sockaddr_in6& local,
                     const sockaddr_in6& remote) {
  const auto& rows = *reinterpret_cast<const MIB_TCP6TABLE*>(table.data());
  for (DWORD i = 0; i < rows.dwNumEntries; ++i) {
    const MIB_TCP6ROW& row = rows.table[i];
    if (std::memcmp(&row.LocalAddr, &local.sin6_addr, 16) == 0 &&
        SamePort(row.dwLocalPort, local.sin6_port) &&
        std::memcmp(&row.RemoteAddr, &remote.sin6_addr, 16) == 0 &&
        SamePort(row.dwRemotePort, remote.sin6_port)) {
      return static_cast<DWORD>(row.State);
    }
  }
  return std::nullopt;
}

bool LookUp(const sockaddr_storage& local, const sockaddr_storage& remote, StateLookup& state,
            std::string& error) {
  const bool ipv6 = local.ss_family == AF_INET6;
  std::vector<char> table;
  if (!ReadTable(ipv6, table, error)) return false;
  state = ipv6 ? FindIpv6(table, reinterpret_cast<const sockaddr_in6&>(local),
                          reinterpret_cast<const sockaddr_in6&>(remote))
               : FindIpv4(table, reinterpret_cast<const sockaddr_in&>(local),
                          reinterpret_cast<const sockaddr_in&>(remote));
  return true;
}

// Our FIN not yet acknowledged, or both FINs crossing: the end is coming.
bool StillClosing(DWORD state) {
  return state == MIB_TCP_STATE_FIN_WAIT1 || state == MIB_TCP_STATE_FIN_WAIT2 ||
         state == MIB_TCP_STATE_CLOSING;
}

}  // namespace

TcpClose HowTcpConnectionClosed(const sockaddr_storage& local, const sockaddr_storage& remote,
                                std::chrono::milliseconds limit, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    StateLookup state;
    if (!LookUp(local, remote, state, error)) return TcpClose::kUnknown;
    if (state == MIB_TCP_STATE_TIME_WAIT) return TcpClose::kInOrder;
    if (!state || !StillClosing(*state) || std::chrono::steady_clock::now() >= deadline) {
      return TcpClose::kNotInOrder;
    }
    std::this_thread::sleep_for(kLookInterval);
  }
}

}  // namespace lgr
