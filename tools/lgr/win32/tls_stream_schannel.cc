// TLS through SChannel, the system's own, so that lgr.exe carries no TLS
// library. The collector's certificate is checked by lgr itself after the
// handshake (manual validation), the same way for the system's store and for
// --ca: the chain, then the name.
#define SECURITY_WIN32
#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "tools/lgr/ship/tls_stream.h"

namespace lgr {
namespace {

// Bounds each wait for more bytes during the handshake, not the handshake as a whole.
constexpr auto kHandshakeLimit = std::chrono::seconds(10);
// SECURITY_FLAG_IGNORE_UNKNOWN_CA, from wininet.h: the root is checked by lgr.
constexpr DWORD kIgnoreUnknownCa = 0x00000100;
// Used for the handshake and again for close_notify. ISC_REQ_ALLOCATE_MEMORY makes SChannel
// allocate the output tokens, which SendToken therefore frees, and ISC_REQ_MANUAL_CRED_VALIDATION
// leaves judging the certificate to Verify.
constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                  ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;

std::string Hex(unsigned long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", code);
  return text;
}

// The system's text without its closing full stop and line break, then the code: 5 gives "Access
// is denied (0x00000005)" on an English system. A code without a text gives the number alone.
std::string SystemReason(unsigned long code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string reason(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? Hex(code) : reason + " (" + Hex(code) + ")";
}

// Wine has no texts for these.
std::string PolicyReason(unsigned long code) {
  // The CERT_E_ constants are signed HRESULTs, so they are cast to compare with the unsigned code.
  switch (code) {
    case static_cast<unsigned long>(CERT_E_CN_NO_MATCH):
      return "its names do not include the host lgr connected to (" + Hex(code) + ")";
    case static_cast<unsigned long>(CERT_E_EXPIRED):
      return "it has expired or is not yet valid (" + Hex(code) + ")";
    case static_cast<unsigned long>(CERT_E_WRONG_USAGE):
      return "it is not for servers (" + Hex(code) + ")";
    default:
      return SystemReason(code);
  }
}

// A length of -1 makes both calls count the terminator, which the resize drops: "abc" gives 4,
// then a string of 3. When the conversion fails the length is 0, and max keeps one character to
// drop, which leaves an empty string.
std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// Empty when the file cannot be opened; a file without contents gives an empty string instead. The
// path is taken as UTF-8.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The DER of every PEM block of this label ("CERTIFICATE").
std::vector<std::string> PemBlocks(const std::string& pem, const std::string& label) {
  std::vector<std::string> blocks;
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  // The label must match in full, so a search for "PRIVATE KEY" passes over "RSA PRIVATE KEY"
  // blocks. A block without its end line stops the search.
  for (std::size_t at = pem.find(begin); at != std::string::npos; at = pem.find(begin, at)) {
    const std::size_t stop = pem.find(end, at);
    if (stop == std::string::npos) break;
    const std::string block = pem.substr(at, stop + end.size() - at);
    DWORD size = 0;
    // The first call only asks for the decoded size and the second fills the buffer. A block that
    // does not decode is skipped, and the ones after it are still read.
    if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
      std::string der(size, '\0');
      if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()),
                               CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                               &size, nullptr, nullptr)) {
        der.resize(size);
        blocks.push_back(der);
      }
    }
    at = stop;
  }
  return blocks;
}

// The contents of the DER element at at (tag, then length), and where the
// next element starts; nothing when the bytes are not DER.
struct Element {
  unsigned char tag;
  std::size_t start, end;
};
std::optional<Element> ReadElement(const std::string& der, std::size_t at) {
  if (at + 2 > der.size()) return std::nullopt;
  const auto tag = static_cast<unsigned char>(der[at]);
  std::size_t length = static_cast<unsigned char>(der[at + 1]);
  std::size_t start = at + 2;
  // The high bit marks the long form, where the low seven bits count the length bytes that follow.
  // For 30 82 01 0a that is 2 bytes, the length is 1 * 256 + 10 = 266, and the contents start 4
  // bytes after at. A count of 0 is the indefinite form, which DER does not allow.
  if (length & 0x80) {
    const std::size_t bytes = length & 0x7f;
    if (bytes == 0 || bytes > 4 || start + bytes > der.size()) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | static_cast<unsigned char>(der[start + i]);
    start += bytes;
  }
  // An element that claims more bytes than are left is refused, so callers can use start and end
  // as positions in der.
  if (start + length > der.size()) return std::nullopt;
  return Element{tag, start, start + length};
}

// PKCS#8 PrivateKeyInfo: SEQUENCE { INTEGER version, SEQUENCE algorithm,
// OCTET STRING key }; the key is the PKCS#1 RSAPrivateKey.
std::optional<std::string> Pkcs1FromPkcs8(const std::string& der) {
  const auto info = ReadElement(der, 0);
  if (!info || info->tag != 0x30) return std::nullopt;
  const auto version = ReadElement(der, info->start);
  if (!version || version->tag != 0x02) return std::nullopt;
  const auto algorithm = ReadElement(der, version->end);
  if (!algorithm || algorithm->tag != 0x30) return std::nullopt;
  const auto key = ReadElement(der, algorithm->end);
  if (!key || key->tag != 0x04) return std::nullopt;
  return der.substr(key->start, key->end - key->start);
}

// The client's certificate with its RSA key imported into a key container of
// its own, which is deleted again with the credentials.
class ClientIdentity {
 public:
  // The container is deleted by name, after the handle on it is released. provider_ is 0 unless
  // the container was created, so a Load that failed earlier deletes nothing. CRYPT_DELETEKEYSET
  // gives back no handle that would need releasing.
  ~ClientIdentity() {
    if (certificate_ != nullptr) CertFreeCertificateContext(certificate_);
    if (provider_ != 0) {
      CryptReleaseContext(provider_, 0);
      HCRYPTPROV deleted = 0;
      CryptAcquireContextW(&deleted, container_.c_str(), nullptr, PROV_RSA_FULL,
                           CRYPT_DELETEKEYSET);
    }
  }

  // Reads the certificate, finds the RSA key, imports it into a new container and ties the two
  // together. On false, error is set and whatever was made so far is left to the destructor.
  bool Load(const std::string& certFile, const std::string& keyFile, std::string& error) {
    const std::optional<std::string> certPem = ReadFile(certFile);
    const std::vector<std::string> certs =
        certPem ? PemBlocks(*certPem, "CERTIFICATE") : std::vector<std::string>{};
    if (certs.empty()) {
      error = "cannot read the client certificate " + certFile;
      return false;
    }
    // Only the first certificate of the file becomes the client's; later ones are not used.
    certificate_ = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(certs[0].data()),
        static_cast<DWORD>(certs[0].size()));
    if (certificate_ == nullptr) {
      error = "cannot read the client certificate " + certFile + ": " + SystemReason(GetLastError());
      return false;
    }
    const std::optional<std::string> keyPem = ReadFile(keyFile);
    std::optional<std::string> pkcs1;
    if (keyPem) {
      // A PKCS#1 block is preferred; a PKCS#8 block is unwrapped to the same form, so that one
      // decoder serves both.
      std::vector<std::string> keys = PemBlocks(*keyPem, "RSA PRIVATE KEY");
      if (!keys.empty()) {
        pkcs1 = keys[0];
      } else if (!(keys = PemBlocks(*keyPem, "PRIVATE KEY")).empty()) {
        pkcs1 = Pkcs1FromPkcs8(keys[0]);
      }
    }
    BYTE* blob = nullptr;
    DWORD blobSize = 0;
    // CRYPT_DECODE_ALLOC_FLAG allocates blob, which LocalFree must release once the import has
    // been tried.
    if (!pkcs1 || !CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                       PKCS_RSA_PRIVATE_KEY,
                                       reinterpret_cast<const BYTE*>(pkcs1->data()),
                                       static_cast<DWORD>(pkcs1->size()), CRYPT_DECODE_ALLOC_FLAG,
                                       nullptr, &blob, &blobSize)) {
      error = "cannot use the client key " + keyFile + ": lgr.exe takes an RSA key in PEM";
      return false;
    }
    // Process id and tick count keep runs apart: process 4120 at tick 987654 uses
    // "lgr-ship-4120-987654". CRYPT_NEWKEYSET fails if the name exists, so an existing container
    // is not taken over.
    container_ = L"lgr-ship-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64());
    HCRYPTKEY key = 0;
    // Exportable, since Wine's SChannel hands the key to its TLS library.
    const bool imported =
        CryptAcquireContextW(&provider_, container_.c_str(), nullptr, PROV_RSA_FULL,
                             CRYPT_NEWKEYSET | CRYPT_SILENT) &&
        CryptImportKey(provider_, blob, blobSize, 0, CRYPT_EXPORTABLE, &key);
    // Taken before LocalFree, which may change the last error.
    const DWORD failure = GetLastError();
    LocalFree(blob);
    if (!imported) {
      error = "cannot use the client key " + keyFile + ": " + SystemReason(failure);
      return false;
    }
    // Drops only the handle; the key itself stays in the container.
    CryptDestroyKey(key);
    // The certificate refers to its key by container name, and SChannel finds the private key
    // through this property. The container must therefore last as long as the credentials are in
    // use.
    CRYPT_KEY_PROV_INFO info{};
    info.pwszContainerName = container_.data();
    info.dwProvType = PROV_RSA_FULL;
    info.dwKeySpec = AT_KEYEXCHANGE;
    if (!CertSetCertificateContextProperty(certificate_, CERT_KEY_PROV_INFO_PROP_ID, 0, &info)) {
      error = "cannot use the client key " + keyFile + ": " + SystemReason(GetLastError());
      return false;
    }
    return true;
  }

  // Still owned by this object; the caller must not free it or use it longer.
  PCCERT_CONTEXT certificate() const { return certificate_; }

 private:
  PCCERT_CONTEXT certificate_ = nullptr;
  HCRYPTPROV provider_ = 0;
  std::wstring container_;
};

// TLS laid over another ByteStream, which it owns. Start must succeed before anything else is
// called: it makes the credentials, shakes hands, checks the certificate and learns the record
// sizes. Send then encrypts into records and passes them to plain_. Receive hands out decrypted_,
// which DecryptSome fills from incoming_, which in turn is filled from plain_. Handshake and
// DecryptSome share incoming_, so bytes that arrive behind the last handshake message are not
// lost.
class SchannelStream final : public ByteStream {
 public:
  explicit SchannelStream(std::unique_ptr<ByteStream> plain) : plain_(std::move(plain)) {}
  // Sends no close_notify; only Finish does. The context goes before the credentials it was made
  // from, and identity_, a member, is destroyed after both, so the key container outlives their
  // use.
  ~SchannelStream() override {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
    if (caStore_ != nullptr) CertCloseStore(caStore_, 0);
  }

  // The files are read before the first byte is sent, so a bad path fails without a handshake. No
  // application data is sent before Verify has passed, unless insecureSkipVerify is set, which
  // skips Verify and does not read the CA file.
  bool Start(const TlsSettings& settings, const std::string& serverName, std::string& error) {
    if (!settings.insecureSkipVerify && !settings.caFile.empty() && !LoadCa(settings.caFile, error))
      return false;
    if (!settings.certFile.empty()) {
      identity_ = std::make_unique<ClientIdentity>();
      // Without a key file, the certificate's file is expected to hold the key as well.
      if (!identity_->Load(settings.certFile,
                           settings.keyFile.empty() ? settings.certFile : settings.keyFile, error))
        return false;
    }
    SCHANNEL_CRED credentials{};
    credentials.dwVersion = SCHANNEL_CRED_VERSION;
    // SCHANNEL_CRED offers TLS 1.2 at most; 1.3 would need SCH_CREDENTIALS,
    // which Wine does not have.
    credentials.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // SChannel leaves the collector's certificate to Verify, and does not pick a client
    // certificate from the user's store by itself.
    credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    // paCred points at this variable, so it must live until AcquireCredentialsHandleA has
    // returned.
    PCCERT_CONTEXT certificate = identity_ ? identity_->certificate() : nullptr;
    if (certificate != nullptr) {
      credentials.cCreds = 1;
      credentials.paCred = &certificate;
    }
    TimeStamp expiry;
    const SECURITY_STATUS acquired = AcquireCredentialsHandleA(
        nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &credentials,
        nullptr, nullptr, &credentials_, &expiry);
    if (acquired != SEC_E_OK) {
      error = "TLS is not available: " + SystemReason(static_cast<unsigned long>(acquired));
      return false;
    }
    haveCredentials_ = true;
    if (!Handshake(serverName, error)) return false;
    if (!settings.insecureSkipVerify && !Verify(serverName, !settings.caFile.empty(), error))
      return false;
    // Known only once the handshake is done; Send lays out its records by these sizes.
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      error = "TLS handshake failed: no stream sizes";
      return false;
    }
    return true;
  }

  // Cuts bytes into records of at most cbMaximumMessage, each encrypted and sent before the next.
  // On failure, earlier records may already be out.
  bool Send(std::string_view bytes, std::string& error) override {
    while (!bytes.empty()) {
      const std::size_t chunk = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
      // EncryptMessage works in place and wants header, data and trailer side by side. With a
      // header of 13, a trailer of 16 and 100 bytes of data the record is 129 bytes and the data
      // starts at 13.
      std::string record(sizes_.cbHeader + chunk + sizes_.cbTrailer, '\0');
      std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), chunk);
      SecBuffer buffers[4] = {
          {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + chunk},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS encrypted = EncryptMessage(&context_, 0, &description, 0);
      if (encrypted != SEC_E_OK) {
        error = "TLS failed: " + SystemReason(static_cast<unsigned long>(encrypted));
        return false;
      }
      // Encryption may use less of the trailer than was set aside, so the length is added up from
      // what the buffers say now.
      const std::size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
      if (!plain_->Send(std::string_view(record.data(), length), error)) return false;
      bytes.remove_prefix(chunk);
    }
    return true;
  }

  // Data already decrypted is handed out first, even after close_notify has been seen. Returns the
  // number of bytes, 0 at the orderly end, and otherwise what DecryptSome gave.
  long Receive(char* buffer, std::size_t size, std::chrono::milliseconds limit,
               std::string& error) override {
    while (decrypted_.empty()) {
      if (ended_) return 0;
      // A record may hold no data, in which case the result is 1 and the loop reads on.
      const long step = DecryptSome(limit, error);
      if (step <= 0 && step != 1) return step;
    }
    const std::size_t taken = std::min(size, decrypted_.size());
    std::memcpy(buffer, decrypted_.data(), taken);
    // What did not fit in buffer stays for the next call: with 100 bytes held and a size of 60, 40
    // remain.
    decrypted_.erase(0, taken);
    return static_cast<long>(taken);
  }

  // close_notify, then the collector's own, which it sends only after it
  // has read every record before lgr's.
  bool Finish(std::chrono::milliseconds limit, std::string& error) override {
    // The control token only tells the context to shut down; the InitializeSecurityContextA call
    // after it produces the close_notify to send.
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer token{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc tokenDescription{SECBUFFER_VERSION, 1, &token};
    SECURITY_STATUS status = ApplyControlToken(&context_, &tokenDescription);
    if (status != SEC_E_OK) {
      error = "cannot end TLS: " + SystemReason(static_cast<unsigned long>(status));
      return false;
    }
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
    DWORD attributes = 0;
    status = InitializeSecurityContextA(&credentials_, &context_, nullptr, kContextRequest, 0, 0,
                                        nullptr, 0, &context_, &outDescription, &attributes,
                                        nullptr);
    // Comes before the status is judged, since SendToken also frees the token SChannel allocated.
    const bool sent = SendToken(out, error);
    if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED) {
      error = "cannot end TLS: " + SystemReason(static_cast<unsigned long>(status));
      return false;
    }
    if (!sent) return false;
    // Data that arrives before the collector's close_notify is read and dropped. The limit applies
    // anew to each wait.
    char ignored[4096];
    for (;;) {
      const long received = Receive(ignored, sizeof ignored, limit, error);
      if (received == 0) return true;
      if (received == kTimedOut) {
        error = "the collector did not confirm the end of the batch in time";
        return false;
      }
      // TCP ended without a close_notify. Whether that still counts as orderly is for the stream
      // below to say, and the TLS error is cleared so that its own can take the place.
      if (received < 0 && plainEnded_) {
        error.clear();
        return plain_->EndedInOrder(limit, error);
      }
      if (received < 0) return false;
    }
  }

  bool EndedInOrder(std::chrono::milliseconds limit, std::string& error) override {
    return plain_->EndedInOrder(limit, error);
  }

 private:
  // Puts the file's certificates in a store in memory, which Verify uses both to build the chain
  // and to check where it ends. A file without one readable certificate is an error; the
  // destructor closes the store either way.
  bool LoadCa(const std::string& caFile, std::string& error) {
    const std::optional<std::string> pem = ReadFile(caFile);
    const std::vector<std::string> certs =
        pem ? PemBlocks(*pem, "CERTIFICATE") : std::vector<std::string>{};
    caStore_ = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    for (const std::string& der : certs) {
      CertAddEncodedCertificateToStore(caStore_, X509_ASN_ENCODING,
                                       reinterpret_cast<const BYTE*>(der.data()),
                                       static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS,
                                       nullptr);
    }
    if (certs.empty()) {
      error = "cannot read the CA certificates " + caFile;
      return false;
    }
    return true;
  }

  // Sends a token if there is one and frees it whether or not sending worked. No token counts as
  // success, as a step of the handshake may have nothing to say.
  bool SendToken(SecBuffer& token, std::string& error) {
    if (token.pvBuffer == nullptr) return true;
    const bool sent = token.cbBuffer == 0 ||
                      plain_->Send(std::string_view(static_cast<const char*>(token.pvBuffer),
                                                    token.cbBuffer),
                                   error);
    FreeContextBuffer(token.pvBuffer);
    token.pvBuffer = nullptr;
    return sent;
  }

  bool ReceiveMore(std::chrono::milliseconds limit, std::string& error) {
    char buffer[16384];
    const long received = plain_->Receive(buffer, sizeof buffer, limit, error);
    if (received > 0) {
      incoming_.append(buffer, static_cast<std::size_t>(received));
      return true;
    }
    // A timeout or an end comes from plain_ without a text, so one is set here; for other failures
    // plain_'s own is kept.
    if (received == kTimedOut) error = "the collector did not answer in time";
    if (received == 0) error = "the collector closed the connection";
    return false;
  }

  // Passes tokens back and forth until SChannel reports success or failure. The client speaks
  // first, so the first round has no input and no context, only the server's name; later rounds
  // give the context and what has been received.
  bool Handshake(const std::string& serverName, std::string& error) {
    SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
    bool first = true;
    bool needInput = false;
    while (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE ||
           status == SEC_I_INCOMPLETE_CREDENTIALS) {
      if (needInput && !ReceiveMore(kHandshakeLimit, error)) {
        error = "TLS handshake failed: " + error;
        return false;
      }
      SecBuffer in[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN,
                          incoming_.data()},
                         {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
      SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
      SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
      DWORD attributes = 0;
      status = InitializeSecurityContextA(
          &credentials_, first ? nullptr : &context_,
          first ? const_cast<char*>(serverName.c_str()) : nullptr, kContextRequest, 0, 0,
          first ? nullptr : &inDescription, 0, &context_, &outDescription, &attributes, nullptr);
      // A first call that fails makes no context, and the destructor must not delete one then.
      if (first) haveContext_ = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
      first = false;
      if (status == SEC_E_INCOMPLETE_MESSAGE) {
        // The message is not whole yet: incoming_ is kept, and the next round appends to it and
        // offers all of it again.
        needInput = true;
        continue;
      }
      // Goes before the check for failure, so that a token which comes with an error is sent and
      // freed too.
      if (!SendToken(out, error)) return false;
      if (FAILED(status)) {
        error = "TLS handshake failed: " + SystemReason(static_cast<unsigned long>(status));
        return false;
      }
      // SChannel used only the front of the input, and the rest is the start of what follows. Of
      // 500 bytes with 120 extra, the first 380 are erased. After the last round such bytes stay
      // in incoming_ for DecryptSome.
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        incoming_.erase(0, incoming_.size() - in[1].cbBuffer);
      } else {
        incoming_.clear();
      }
      // Asked for a certificate that lgr has none of: go on without.
      needInput = status == SEC_I_CONTINUE_NEEDED && incoming_.empty();
    }
    return true;
  }

  // Builds a chain from the collector's certificate, checks where it ends, then has Windows check
  // the name, dates and usage. The root is judged apart from the rest because with ownCa the
  // system's opinion of it does not count.
  bool Verify(const std::string& serverName, bool ownCa, std::string& error) {
    PCCERT_CONTEXT remote = nullptr;
    if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote) != SEC_E_OK ||
        remote == nullptr) {
      error = "the collector's certificate is not trusted: it sent none";
      return false;
    }
    // The certificates the collector sent and those of --ca are offered as material for the chain;
    // being in this collection does not make one trusted.
    HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    CertAddStoreToCollection(extra, remote->hCertStore, 0, 0);
    if (caStore_ != nullptr) CertAddStoreToCollection(extra, caStore_, 0, 0);
    // Asks for a chain whose certificates may be used to authenticate a server.
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA parameters{};
    parameters.cbSize = sizeof parameters;
    parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
    parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    const bool built =
        CertGetCertificateChain(nullptr, remote, nullptr, extra, &parameters, 0, nullptr, &chain);
    // The chain holds its own references, so the store and the certificate can be released here,
    // on success and failure alike.
    CertCloseStore(extra, 0);
    CertFreeCertificateContext(remote);
    if (!built || chain == nullptr || chain->cChain == 0) {
      error = "the collector's certificate is not trusted: no chain";
      if (chain != nullptr) CertFreeCertificateChain(chain);
      return false;
    }
    // With --ca the chain must end at a certificate of that file, whatever
    // the system trusts; without, at a root the system trusts.
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    // The last element is the top: for server, intermediate and root, cElement is 3 and the root
    // is at 2.
    PCCERT_CONTEXT top = simple->rgpElement[simple->cElement - 1]->pCertContext;
    bool rooted = !(chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT);
    if (ownCa) {
      // CERT_FIND_EXISTING looks for the very same certificate, not just one with an equal name.
      PCCERT_CONTEXT match = CertFindCertificateInStore(caStore_, X509_ASN_ENCODING, 0,
                                                        CERT_FIND_EXISTING, top, nullptr);
      rooted = match != nullptr;
      if (match != nullptr) CertFreeCertificateContext(match);
    }
    std::wstring name = Wide(serverName);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // A private root would otherwise fail the policy check as unknown. With ownCa that one error
    // is ignored, since rooted has already answered the question.
    ssl.fdwChecks = ownCa ? kIgnoreUnknownCa : 0;
    ssl.pwszServerName = name.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    const bool checked =
        CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
    // top belongs to the chain and must not be used after this; rooted and status are copies that
    // stay valid.
    CertFreeCertificateChain(chain);
    if (!rooted) {
      error = "the collector's certificate is not trusted: it does not chain to " +
              std::string(ownCa ? "a certificate of --ca" : "a root the system trusts");
      return false;
    }
    // The call's result only says whether the check could be made; the verdict is in dwError, so
    // both must be right.
    if (!checked || status.dwError != 0) {
      error = "the collector's certificate is not trusted: " +
              PolicyReason(checked ? status.dwError : GetLastError());
      return false;
    }
    return true;
  }

  // Decrypts the next record: 1 when it was one (its data, if any, is in
  // decrypted_), 0 at the collector's close_notify, kTimedOut or -1.
  long DecryptSome(std::chrono::milliseconds limit, std::string& error) {
    // First tries what is already in incoming_, and reads from plain_ only when that is empty or
    // holds less than a whole record. One read may bring several records, which later calls then
    // take without waiting.
    for (;;) {
      if (!incoming_.empty()) {
        SecBuffer buffers[4] = {
            {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr},
            {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
        const SECURITY_STATUS status = DecryptMessage(&context_, &description, 0, nullptr);
        if (status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) {
          // Decryption works in place, so the buffers point into incoming_. The bytes of the next
          // record are copied out before incoming_ is replaced.
          std::string extra;
          for (const SecBuffer& buffer : buffers) {
            if (buffer.BufferType == SECBUFFER_DATA) {
              decrypted_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            } else if (buffer.BufferType == SECBUFFER_EXTRA) {
              extra.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
            }
          }
          incoming_ = std::move(extra);
          // Only a record without data and with nothing behind it qualifies: bytes that follow
          // would show it was not the last.
          emptyRecord_ = status == SEC_E_OK && decrypted_.empty() && incoming_.empty();
          if (status == SEC_I_CONTEXT_EXPIRED) {
            ended_ = true;
            // Data that came with the end is delivered first; the next Receive that finds
            // decrypted_ empty answers 0 from ended_.
            return decrypted_.empty() ? 0 : 1;
          }
          return 1;
        }
        if (status != SEC_E_INCOMPLETE_MESSAGE) {
          error = "TLS failed: " + SystemReason(static_cast<unsigned long>(status));
          return -1;
        }
      }
      char buffer[16384];
      const long received = plain_->Receive(buffer, sizeof buffer, limit, error);
      if (received == kTimedOut) return kTimedOut;
      // Wine's SChannel answers the collector's close_notify with a record
      // of no data, not SEC_I_CONTEXT_EXPIRED; the end of the connection
      // right after it is the orderly end. A record is authenticated, so no
      // one else can make it.
      if (received == 0 && emptyRecord_) {
        ended_ = true;
        return 0;
      }
      // Without close_notify the stream may have been cut short, so this is an error. plainEnded_
      // lets Finish tell it from other failures.
      if (received == 0) {
        plainEnded_ = true;
        error = "the collector closed the connection without ending TLS";
        return -1;
      }
      if (received < 0) return -1;
      // More bytes arrived, so the empty record was not the end of the connection.
      emptyRecord_ = false;
      incoming_.append(buffer, static_cast<std::size_t>(received));
    }
  }

  // Declared first and so destroyed last: the connection closes after the TLS state is gone.
  std::unique_ptr<ByteStream> plain_;
  std::unique_ptr<ClientIdentity> identity_;
  HCERTSTORE caStore_ = nullptr;
  CredHandle credentials_{};
  CtxtHandle context_{};
  // These two flags tell the destructor which handles were really obtained, since Start can fail
  // at any step.
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  // All zero until Start has succeeded. Send must not run before that: with a cbMaximumMessage of
  // 0 it would take no bytes and never finish.
  SecPkgContext_StreamSizes sizes_{};
  std::string incoming_;   // received, not yet decrypted
  std::string decrypted_;  // decrypted, not yet taken
  // Set once the orderly end was seen; from then on Receive answers 0 without reading from plain_.
  bool ended_ = false;
  bool emptyRecord_ = false;  // the last record decrypted held no data
  bool plainEnded_ = false;   // the TCP stream under TLS has ended
};

}  // namespace

// Takes over plain in every case: when Start fails, the stream is destroyed and plain with it, so
// the caller cannot go on without TLS on the same connection. The result is then null and error
// says why.
std::unique_ptr<ByteStream> StartTls(std::unique_ptr<ByteStream> plain,
                                     const TlsSettings& settings, const std::string& serverName,
                                     std::string& error) {
  auto stream = std::make_unique<SchannelStream>(std::move(plain));
  if (!stream->Start(settings, serverName, error)) return nullptr;
  return stream;
}

}  // namespace lgr
