// TLS 1.2 or later over a connected byte stream, the collector's certificate
// verified against a CA file or the system's store and against the name lgr
// connected to. posix/tls_stream_openssl.cc (OpenSSL) and
// win32/tls_stream_schannel.cc (SChannel, so that lgr.exe needs no DLL of its
// own).
#ifndef LOGGER_TOOLS_LGR_SHIP_TLS_STREAM_H_
#define LOGGER_TOOLS_LGR_SHIP_TLS_STREAM_H_

#include <memory>
#include <string>

#include "tools/lgr/ship/byte_stream.h"

namespace lgr {

struct TlsSettings {
  std::string caFile;    // PEM; the system's store when empty
  std::string certFile;  // PEM client certificate, for collectors that ask for one
  std::string keyFile;   // PEM private key of certFile
  // Accepts any certificate: the traffic is encrypted but the collector may
  // be anyone. Only ever set by the user's explicit option.
  bool insecureSkipVerify = false;
};

// Runs the handshake over plain. Nothing, with the reason in error, when it
// fails or the certificate does not verify; the stream is then closed, and
// nothing is ever sent in clear text.
std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain,
                                     const TlsSettings& settings, const std::string& serverName,
                                     std::string& error);

}  // namespace lgr

#endif  // LOGGER_TOOLS_LGR_SHIP_TLS_STREAM_H_
