// TLS through OpenSSL, over a ByteStream by a BIO of lgr's own, so that the
// waits with a limit are the same as for plain TCP.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "tools/lgr/ship/tls_stream.h"

namespace lgr {
namespace {

// Bounds each wait for bytes during the handshake, not the handshake as a whole, because the BIO
// applies limit_ to each read.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);

std::string OpenSslReason() {
  // Takes the oldest queued error and drops the rest; entries left behind could make SSL_get_error
  // misjudge the next call on this thread.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "TLS failed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Data goes from SSL_write_ex or SSL_read_ex through the BIO callbacks to plain_, and the details
// of a failure come back by way of ioError_, timedOut_ and plainEnded_, since a callback returns
// just a number. The BIO holds a pointer to this object, so it must stay at one address.
class OpenSslStream final : public ByteStream {
 public:
  explicit OpenSslStream(std::unique_ptr<ByteStream> plain) : plain_(std::move(plain)) {}
  ~OpenSslStream() override {
    if (ssl_ != nullptr) SSL_free(ssl_);  // and the BIO with it
    if (context_ != nullptr) SSL_CTX_free(context_);
  }

  bool Start(const TlsSettings& settings, const std::string& serverName, std::string& error) {
    context_ = SSL_CTX_new(TLS_client_method());
    if (context_ == nullptr || !SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION)) {
      error = OpenSslReason();
      return false;
    }
    if (!settings.insecureSkipVerify) {
      // The client default is to go on whatever the certificate; with SSL_VERIFY_PEER a failed
      // check ends the handshake.
      SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
      const bool loaded =
          settings.caFile.empty()
              ? SSL_CTX_set_default_verify_paths(context_) == 1
              : SSL_CTX_load_verify_locations(context_, settings.caFile.c_str(), nullptr) == 1;
      if (!loaded) {
        error = "cannot read the CA certificates " +
                (settings.caFile.empty() ? std::string("of the system") : settings.caFile) +
                ": " + OpenSslReason();
        return false;
      }
    }
    if (!settings.certFile.empty() || !settings.keyFile.empty()) {
      // A certificate file given alone is expected to hold the key as well, so it is read for
      // both.
      const std::string& keyFile = settings.keyFile.empty() ? settings.certFile : settings.keyFile;
      if (SSL_CTX_use_certificate_chain_file(context_, settings.certFile.c_str()) != 1) {
        error = "cannot read the client certificate " + settings.certFile + ": " + OpenSslReason();
        return false;
      }
      if (SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
          SSL_CTX_check_private_key(context_) != 1) {
        error = "cannot use the client key " + keyFile + ": " + OpenSslReason();
        return false;
      }
    }
    // SSL_new takes over the context's settings, so everything above has to be done by now.
    ssl_ = SSL_new(context_);
    BIO* bio = BIO_new(Methods());
    if (ssl_ == nullptr || bio == nullptr) {
      // SSL_free releases the BIO once SSL_set_bio has handed it over; before that it has to be
      // freed here.
      if (bio != nullptr) BIO_free(bio);
      error = OpenSslReason();
      return false;
    }
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    SSL_set_bio(ssl_, bio, bio);
    // Must precede SSL_connect: the server name goes out in the first handshake message.
    if (!settings.insecureSkipVerify && !CheckName(serverName, error)) return false;
    limit_ = kHandshakeLimit;
    const int connected = SSL_connect(ssl_);
    if (connected == 1) return true;
    const long verified = SSL_get_verify_result(ssl_);
    if (verified != X509_V_OK) {
      error = "the collector's certificate is not trusted: " +
              std::string(X509_verify_cert_error_string(verified));
    } else {
      error = "TLS handshake failed: " + Failure(connected);
    }
    return false;
  }

  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      std::size_t written = 0;
      const int result = SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written);
      if (result != 1) {
        error = Failure(result);
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
               std::string& error) override {
    limit_ = limit;
    // Cleared so that a timeout of an earlier call is not taken for one of this call.
    timedOut_ = false;
    std::size_t read = 0;
    const int result = SSL_read_ex(ssl_, buffer, size, &read);
    if (result == 1) return static_cast<long>(read);
    const int reason = SSL_get_error(ssl_, result);
    if (reason == SSL_ERROR_ZERO_RETURN) return 0;
    // The retry flag set by the BIO leaves the session usable, so the caller can call Receive
    // again.
    if (reason == SSL_ERROR_WANT_READ && timedOut_) return kTimedOut;
    error = Failure(result);
    return -1;
  }

  // SSL_shutdown sends close_notify; the collector's own follows once it has
  // read every record before it. Some collectors (rsyslog with GnuTLS) close
  // without one: their orderly TCP end then acknowledges as over plain TCP.
  bool Finish(std::chrono::milliseconds limit, std::string& error) override {
    limit_ = limit;
    // 0 means that close_notify is sent and the collector's is still due; a negative result is the
    // failure.
    if (SSL_shutdown(ssl_) < 0) {
      error = Failure(-1);
      return false;
    }
    char ignored[4096];
    for (;;) {
      // Data that arrives before the end is thrown away, and the limit starts again with each
      // read.
      const long received = Receive(ignored, sizeof ignored, limit, error);
      if (received == 0) return true;
      if (received == kTimedOut) {
        error = "the collector did not confirm the end of the batch in time";
        return false;
      }
      if (received < 0) {
        // Receive reports a TCP end without close_notify as an error; that text is cleared because
        // the plain stream now decides.
        if (plainEnded_) {
          error.clear();
          return plain_->EndedInOrder(limit, error);
        }
        if (error.empty()) error = "the collector closed the connection without ending TLS";
        return false;
      }
    }
  }

  bool EndedInOrder(std::chrono::milliseconds limit, std::string& error) override {
    return plain_->EndedInOrder(limit, error);
  }

 private:
  bool CheckName(const std::string& name, std::string& error) {
    // An address is matched against the certificate's IP entries; a name
    // against its DNS entries, and sent as SNI.
    X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl_);
    // A pattern such as "log*.example" is refused, while "*" as a whole label can still match.
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, name.c_str()) == 1) return true;
    if (X509_VERIFY_PARAM_set1_host(parameters, name.c_str(), name.size()) != 1 ||
        SSL_set_tlsext_host_name(ssl_, name.c_str()) != 1) {
      error = "cannot check the certificate against '" + name + "': " + OpenSslReason();
      return false;
    }
    return true;
  }

  std::string Failure(int result) {
    // Asked before ERR_clear_error, since SSL_get_error also looks at the error queue.
    const int reason = SSL_get_error(ssl_, result);
    // The plain stream's own text is more exact than OpenSSL's; swapping it out keeps it from
    // being reported for a later failure.
    if (!ioError_.empty()) {
      std::string error;
      error.swap(ioError_);
      ERR_clear_error();
      return error;
    }
    if (reason == SSL_ERROR_WANT_READ && timedOut_) return "the collector did not answer in time";
    if (reason == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
      return "the collector closed the connection";
    return OpenSslReason();
  }

  static BIO_METHOD* Methods() {
    // Built once, at the first use, and shared by all streams; it holds no state of a stream,
    // which the callbacks fetch with BIO_get_data.
    static BIO_METHOD* const methods = [] {
      BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "lgr stream");
      BIO_meth_set_write(made, [](BIO* bio, const char* data, int length) {
        auto* self = static_cast<OpenSslStream*>(BIO_get_data(bio));
        if (!self->plain_->Send(std::string_view(data, static_cast<std::size_t>(length)),
                                self->ioError_)) {
          return -1;
        }
        return length;
      });
      BIO_meth_set_read(made, [](BIO* bio, char* data, int length) {
        auto* self = static_cast<OpenSslStream*>(BIO_get_data(bio));
        BIO_clear_retry_flags(bio);
        const long received = self->plain_->Receive(data, static_cast<std::size_t>(length),
                                                    self->limit_, self->ioError_);
        if (received == kTimedOut) {
          self->timedOut_ = true;
          // Without this flag SSL_get_error would not answer SSL_ERROR_WANT_READ, and a timeout
          // would look like a broken connection.
          BIO_set_retry_read(bio);
          return -1;
        }
        if (received == 0) self->plainEnded_ = true;
        return static_cast<int>(received);
      });
      BIO_meth_set_ctrl(made, [](BIO*, int command, long, void*) -> long {
        // OpenSSL flushes while it sends handshake messages and takes a result of 0 as failure;
        // for other commands 0 says that they are not supported.
        return command == BIO_CTRL_FLUSH ? 1 : 0;
      });
      return made;
    }();
    return methods;
  }

  std::unique_ptr<ByteStream> plain_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::chrono::milliseconds limit_{0};
  bool timedOut_ = false;
  bool plainEnded_ = false;  // the TCP stream under TLS has ended
  std::string ioError_;
};

}  // namespace

std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain,
                                     const TlsSettings& settings, const std::string& serverName,
                                     std::string& error) {
  auto stream = std::make_unique<OpenSslStream>(std::move(plain));
  // The plain stream belongs to the new one by now, so a failed start destroys it too.
  if (!stream->Start(settings, serverName, error)) return nullptr;
  return stream;
}

}  // namespace lgr
