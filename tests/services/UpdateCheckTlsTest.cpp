/*
 * Tests that the update feed request takes only a server certificate signed by the trusted
 * authority file and made out for the requested name, offers only elliptic-curve key exchanges,
 * and gives up within its deadline on a server key too costly to check. Two loopback servers run
 * on their own threads: an OpenSSL one that completes real handshakes and records what each
 * ClientHello offers, and a hand-built TLS 1.2 one that stops after its first flight and counts
 * how the client answers. Certificates and keys are made fresh by the helpers at the top. The
 * servers' atomic counters are written by their threads and read by the test thread.
 */
#include "services/UpdateCheck.h"
#include "tests/services/FakeDesktop.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include "tests/services/FakeResolver.h"
#include "tests/services/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// A deleter that hands a pointer to the given OpenSSL free function, so std::unique_ptr can own
// OpenSSL objects.
template <typename T, void (*release) (T*)>
struct Releaser
{
    void operator() (T* p) const { release (p); }
};

using Key = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Releaser<X509, X509_free>>;
using Number = std::unique_ptr<BIGNUM, Releaser<BIGNUM, BN_free>>;

// An RSA public key of the given size whose exponent is the modulus less 2: nobody holds its
// private half, and a library that takes it checks every signature with a huge exponentiation.
Key hugeExponentKey (int bits)
{
    // The top bit set and the bottom bit odd give n exactly `bits` bits; e is then n - 2, also
    // odd, so the exponent is as large as the modulus.
    Number n (BN_new()), e (BN_new());
    BN_rand (n.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_copy (e.get(), n.get());
    BN_sub_word (e.get(), 2);

    // The key is built from raw parameters, N and E only, which makes it a public key with no
    // private parts.
    std::unique_ptr<OSSL_PARAM_BLD, Releaser<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>> build (OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_BN (build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN (build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    std::unique_ptr<OSSL_PARAM, Releaser<OSSL_PARAM, OSSL_PARAM_free>> params (OSSL_PARAM_BLD_to_param (build.get()));
    std::unique_ptr<EVP_PKEY_CTX, Releaser<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> context (EVP_PKEY_CTX_new_from_name (nullptr, "RSA", nullptr));

    // EVP_PKEY_fromdata leaves key null if it fails, so the returned Key is null then; the test
    // checks for that with ASSERT_NE.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init (context.get());
    EVP_PKEY_fromdata (context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get());
    return Key (key);
}

void addExtension (X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The issuer is passed as context so that extensions that refer to the issuer can resolve it;
    // for a self-signed certificate both arguments are the certificate itself.
    X509V3_set_ctx (&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value);
    X509_add_ext (certificate, extension, -1);
    X509_EXTENSION_free (extension);
}

// Signed by issuer (itself when null) with issuerKey, valid from an hour ago for a day; a server's
// for altName.
Certificate makeCertificate (EVP_PKEY* subjectKey, const char* name, X509* issuer, EVP_PKEY* issuerKey, const char* altName = "IP:127.0.0.1")
{
    Certificate certificate (X509_new());
    auto* const x = certificate.get();
    X509_set_version (x, 2);
    // A self-signed authority gets serial 1 and an issued certificate gets serial 2, so the two
    // never share a serial.
    ASN1_INTEGER_set (X509_get_serialNumber (x), issuer == nullptr ? 1 : 2);
    // Validity runs from 3600 s before now to 86400 s after, so clock skew between building and
    // checking cannot make the certificate not yet valid.
    X509_gmtime_adj (X509_getm_notBefore (x), -3600);
    X509_gmtime_adj (X509_getm_notAfter (x), 86400);
    X509_set_pubkey (x, subjectKey);
    X509_NAME_add_entry_by_txt (X509_get_subject_name (x), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (name), -1, -1, 0);
    // With no issuer, the issuer name is the certificate's own subject, which makes it
    // self-signed.
    X509_set_issuer_name (x, X509_get_subject_name (issuer != nullptr ? issuer : x));

    // Only the self-signed authority is marked as a CA that may sign certificates; only issued
    // certificates carry a subject alt name, which is what the request checks against the host.
    if (issuer == nullptr)
    {
        addExtension (x, x, NID_basic_constraints, "critical,CA:TRUE");
        addExtension (x, x, NID_key_usage, "critical,keyCertSign");
    }
    else
    {
        addExtension (x, issuer, NID_subject_alt_name, altName);
    }

    // For a self-signed certificate the caller passes the subject's own key as issuerKey.
    X509_sign (x, issuerKey, EVP_sha256());
    return certificate;
}

Bytes toDer (X509* certificate)
{
    unsigned char* data = nullptr;
    // i2d_X509 allocates the buffer when data starts null; a negative size on failure is clamped
    // to 0, giving an empty vector.
    const auto size = i2d_X509 (certificate, &data);
    Bytes der (data, data + juce::jmax (0, size));
    OPENSSL_free (data);
    return der;
}

// Appends value big-endian in the given number of bytes: 300 with 3 bytes gives 0x00, 0x01, 0x2c;
// 0x0303 with 2 gives 0x03, 0x03.
void append (Bytes& out, unsigned value, int bytes)
{
    while (--bytes >= 0)
        out.push_back ((unsigned char) (value >> (8 * bytes)));
}

void append (Bytes& out, const Bytes& more) { out.insert (out.end(), more.begin(), more.end()); }

// Prefixes body with a type byte and a 3-byte big-endian length: a 70000-byte body gets length
// bytes 0x01, 0x11, 0x70.
Bytes handshakeMessage (unsigned char type, const Bytes& body)
{
    Bytes message (4 + body.size());
    message[0] = type;
    message[1] = (unsigned char) (body.size() >> 16);
    message[2] = (unsigned char) (body.size() >> 8);
    message[3] = (unsigned char) body.size();
    std::copy (body.begin(), body.end(), message.begin() + 4);
    return message;
}

Bytes randomBytes (size_t count)
{
    Bytes bytes (count);

    for (auto& b : bytes)
        b = (unsigned char) juce::Random::getSystemRandom().nextInt (256);

    return bytes;
}

// A TLS 1.2 server made by hand on 127.0.0.1: to every ClientHello it answers with a certificate,
// an ECDHE key exchange signed (or only said to be signed) by the certificate's key, and the end
// of its hello, then notes how the client goes on: an alert, or its own key exchange, which it
// sends only once it has accepted the signature.
class HandMadeTlsServer
{
public:
    // signingKey: the certificate's private key, or null for a signature that is only the
    // right length.
    HandMadeTlsServer (X509* certificateIn, EVP_PKEY* signingKeyIn) :
        certificate (toDer (certificateIn)),
        signatureSize ((size_t) EVP_PKEY_get_size (X509_get0_pubkey (certificateIn))),
        signingKey (signingKeyIn)
    {
        sockaddr_in a {};
        listener = listenOnLoopback (4, a);
        port = ntohs (a.sin_port);
        thread = std::thread ([this]
                              { run(); });
    }

    // stop makes run() and any wait in waitReadable end within about 10 ms; the listener is closed
    // only after the join, so the thread never polls a closed descriptor.
    ~HandMadeTlsServer()
    {
        stop = true;
        thread.join();
        close (listener);
    }

    juce::URL address() const { return juce::URL ("https://127.0.0.1:" + juce::String (port) + "/updates/orvo.json"); }

    // Waits until the server is done with n connections.
    bool served (int n) const
    {
        // Polls every millisecond for up to 5000 ms; connections is counted only after a client is
        // served and closed.
        for (const auto end = juce::Time::getMillisecondCounter() + 5000; connections.load() < n && juce::Time::getMillisecondCounter() < end;)
            juce::Thread::sleep (1);

        return connections.load() >= n;
    }

    // Counters written by the server thread and read by the test.
    std::atomic<int> connections { 0 }, helloes { 0 }, alerts { 0 }, clientKeyExchanges { 0 };

private:
    // Polls in 10 ms steps, at most 1000 of them (about 10 s), and gives up early once stop is
    // set.
    bool waitReadable (int fd) const
    {
        for (int i = 0; i < 1000 && ! stop; ++i)
        {
            pollfd p { fd, POLLIN, 0 };

            if (poll (&p, 1, 10) > 0)
                return true;
        }

        return false;
    }

    // Loops because read may return fewer bytes than asked; a timeout, an error or the peer
    // closing (0) all count as failure.
    bool readExactly (int fd, unsigned char* data, size_t size) const
    {
        for (size_t done = 0; done < size;)
        {
            if (! waitReadable (fd))
                return false;

            const auto got = read (fd, data + done, size - done);

            if (got <= 0)
                return false;

            done += (size_t) got;
        }

        return true;
    }

    // One record: its content type and body; nothing at the end of the connection.
    std::optional<std::pair<int, Bytes>> readRecord (int fd) const
    {
        unsigned char header[5];

        if (! readExactly (fd, header, 5))
            return std::nullopt;

        // The record length is the big-endian 16-bit value in header bytes 3 and 4, so a body is
        // at most 65535 bytes.
        Bytes body ((size_t) (header[3] << 8 | header[4]));

        if (! readExactly (fd, body.data(), body.size()))
            return std::nullopt;

        return std::make_pair ((int) header[0], body);
    }

    // The signed data is the client random, then the server random, then the key-exchange
    // parameters, in that order; a client that checks the signature over any other order rejects
    // it.
    Bytes serverFlight (const Bytes& clientRandom) const
    {
        const auto serverRandom = randomBytes (32);

        Bytes hello;
        append (hello, 0x0303, 2);
        append (hello, serverRandom);
        hello.push_back (0); // no session id
        append (hello, 0xc02f, 2); // ECDHE-RSA-AES128-GCM-SHA256
        hello.push_back (0); // no compression
        const Bytes extensions { 0xff, 0x01, 0x00, 0x01, 0x00 }; // secure renegotiation
        append (hello, (unsigned) extensions.size(), 2);
        append (hello, extensions);

        Bytes chain;
        // The certificate list carries two nested 3-byte lengths: one for this single certificate
        // and one for the list as a whole.
        append (chain, (unsigned) certificate.size(), 3);
        append (chain, certificate);
        Bytes certificates;
        append (certificates, (unsigned) chain.size(), 3);
        append (certificates, chain);

        // The public value is 32 random bytes, not a real key share; the test never reaches the
        // point where it would be used.
        Bytes params { 3, 0x00, 0x1d, 32 }; // named curve x25519
        append (params, randomBytes (32));

        Bytes signed_ (clientRandom);
        append (signed_, serverRandom);
        append (signed_, params);
        const auto signature = sign (signed_);

        Bytes exchange (params);
        append (exchange, 0x0401, 2); // rsa_pkcs1_sha256
        append (exchange, (unsigned) signature.size(), 2);
        append (exchange, signature);

        Bytes flight;
        append (flight, handshakeMessage (2, hello));
        append (flight, handshakeMessage (11, certificates));
        append (flight, handshakeMessage (12, exchange));
        append (flight, Bytes { 14, 0, 0, 0 }); // the end of the server's hello
        return flight;
    }

    Bytes sign (const Bytes& data) const
    {
        // With no signing key, the signature is random bytes of the public key's size, so only
        // checking it reveals that it is wrong: for the 65536-bit key that is 8192 bytes.
        if (signingKey == nullptr)
            return randomBytes (signatureSize);

        std::unique_ptr<EVP_MD_CTX, Releaser<EVP_MD_CTX, EVP_MD_CTX_free>> context (EVP_MD_CTX_new());
        size_t size = 0;
        EVP_DigestSignInit (context.get(), nullptr, EVP_sha256(), nullptr, signingKey);
        // The first call, with a null buffer, only reports the maximum signature size; the second
        // call writes the signature, and resize trims it to its actual length.
        EVP_DigestSign (context.get(), nullptr, &size, data.data(), data.size());
        Bytes signature (size);
        EVP_DigestSign (context.get(), signature.data(), &size, data.data(), data.size());
        signature.resize (size);
        return signature;
    }

    void serve (int client)
    {
        const auto hello = readRecord (client);

        // Anything other than a handshake record long enough to hold a client random ends the
        // connection without a reply and without counting a hello.
        if (! hello || hello->first != 22 || hello->second.size() < 38 || hello->second[0] != 1)
            return;

        ++helloes;
        // Skips the 4-byte handshake header and the 2-byte version to take the 32-byte client
        // random.
        const Bytes clientRandom (hello->second.begin() + 6, hello->second.begin() + 38);
        const auto flight = serverFlight (clientRandom);

        // The flight is split into records of at most 16384 bytes: a 20000-byte flight goes out as
        // 16384 bytes, then 3616.
        for (size_t at = 0; at < flight.size(); at += 16384)
        {
            const auto size = juce::jmin ((size_t) 16384, flight.size() - at);
            Bytes record { 22, 3, 3 };
            append (record, (unsigned) size, 2);
            record.insert (record.end(), flight.begin() + (long) at, flight.begin() + (long) (at + size));

            // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE; a short send ends the
            // connection.
            if (send (client, record.data(), record.size(), MSG_NOSIGNAL) != (ssize_t) record.size())
                return;
        }

        // Only the first alert or handshake record from the client is counted, and it ends the
        // connection; records of any other type are read past.
        while (const auto reply = readRecord (client))
        {
            if (reply->first == 21)
                ++alerts;

            if (reply->first == 22 && ! reply->second.empty() && reply->second[0] == 16)
                ++clientKeyExchanges;

            if (reply->first == 21 || reply->first == 22)
                return;
        }
    }

    // Serves one client at a time on this thread; a connection is counted even when serve returned
    // early.
    void run()
    {
        while (! stop)
        {
            if (! waitReadable (listener))
                continue;

            const auto client = accept (listener, nullptr, nullptr);

            if (client >= 0)
            {
                serve (client);
                close (client);
                ++connections;
            }
        }
    }

    const Bytes certificate;
    const size_t signatureSize;
    // Not owned; the caller keeps the key alive for the server's lifetime.
    EVP_PKEY* const signingKey;
    int listener = -1, port = 0;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// An authority of this test, its certificate in a PEM file for the request to trust.
struct Authority
{
    // Members are built in declaration order, key before the certificate it signs, and the body
    // writes the PEM only after the temporary file exists.
    explicit Authority (const char* name) :
        key (EVP_RSA_gen (2048)),
        certificate (makeCertificate (key.get(), name, nullptr, key.get()))
    {
        std::unique_ptr<BIO, Releaser<BIO, BIO_free_all>> out (BIO_new_file (file.getFile().getFullPathName().toRawUTF8(), "w"));
        PEM_write_bio_X509 (out.get(), certificate.get());
    }

    const Key key;
    const Certificate certificate;
    const juce::TemporaryFile file { ".pem" };
};

// A TLS server by OpenSSL on 127.0.0.1 that answers every request with the same document, and notes
// the key exchanges each client offers: its TLS 1.2 suites and its groups.
class OpenSslServer
{
public:
    // ciphers, groups: what the server takes; empty for OpenSSL's defaults.
    OpenSslServer (X509* certificate, EVP_PKEY* key, std::string documentIn, const char* ciphers = "", const char* groups = "") :
        context (SSL_CTX_new (TLS_server_method())),
        document (std::move (documentIn))
    {
        // OpenSSL writes to a client that may have hung up already.
        signal (SIGPIPE, SIG_IGN);
        SSL_CTX_use_certificate (context.get(), certificate);
        SSL_CTX_use_PrivateKey (context.get(), key);
        // The callback runs for each ClientHello before a suite is chosen, so offers are recorded
        // even when the handshake later fails.
        SSL_CTX_set_client_hello_cb (context.get(), noteClientHello, this);

        // A cipher list restricts the server to TLS 1.2, because the list governs only suites up
        // to TLS 1.2; without one, TLS 1.3 stays available and groups decide the key exchange.
        if (*ciphers != 0)
        {
            SSL_CTX_set_max_proto_version (context.get(), TLS1_2_VERSION);
            SSL_CTX_set_cipher_list (context.get(), ciphers);
            SSL_CTX_set_dh_auto (context.get(), 1);
        }

        if (*groups != 0)
            SSL_CTX_set1_groups_list (context.get(), groups);

        sockaddr_in a {};
        listener = listenOnLoopback (4, a);
        port = ntohs (a.sin_port);
        thread = std::thread ([this]
                              { run(); });
    }

    ~OpenSslServer()
    {
        stop = true;
        thread.join();
        close (listener);
    }

    juce::URL address (const char* host) const { return juce::URL ("https://" + juce::String (host) + ":" + juce::String (port) + "/updates/orvo.json"); }

    // TLS 1.2 suites other than ECDHE ones, and groups other than X25519 and the NIST curves.
    std::set<std::string> offeredOtherKeyExchanges() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return others;
    }

    std::atomic<int> helloes { 0 }, handshakes { 0 };

private:
    static int noteClientHello (SSL* ssl, int*, void* self)
    {
        // self is the pointer registered with SSL_CTX_set_client_hello_cb in the constructor.
        auto& server = *static_cast<OpenSslServer*> (self);
        std::set<std::string> found;
        const unsigned char* data = nullptr;
        const auto size = SSL_client_hello_get0_ciphers (ssl, &data);

        // Suites come as 2-byte pairs; a trailing odd byte is ignored. Suites with any
        // key-exchange type other than ECDHE or the TLS 1.3 "any" type are recorded, except the
        // pair 0x00 0xff, which the code skips.
        for (size_t i = 0; i + 1 < size; i += 2)
        {
            const auto* const cipher = SSL_CIPHER_find (ssl, data + i);
            const auto exchange = cipher != nullptr ? SSL_CIPHER_get_kx_nid (cipher) : NID_undef;
            const auto signalling = data[i] == 0x00 && data[i + 1] == 0xff;

            if (! signalling && exchange != NID_kx_ecdhe && exchange != NID_kx_any)
                found.insert (cipher != nullptr ? SSL_CIPHER_get_name (cipher) : "unknown suite");
        }

        size_t extensionSize = 0;

        // The extension begins with a 2-byte list length, so reading starts at offset 2; group 29
        // and groups 23 to 25 are the ones the test allows.
        if (SSL_client_hello_get0_ext (ssl, TLSEXT_TYPE_supported_groups, &data, &extensionSize) == 1)
            for (size_t i = 2; i + 1 < extensionSize; i += 2)
                if (const auto group = data[i] << 8 | data[i + 1]; group != 29 && (group < 23 || group > 25))
                    found.insert ("group " + std::to_string (group));

        ++server.helloes;
        // others is read by the test thread through offeredOtherKeyExchanges, so it is changed
        // only under the lock.
        const std::lock_guard<std::mutex> sl (server.lock);
        server.others.insert (found.begin(), found.end());
        return SSL_CLIENT_HELLO_SUCCESS;
    }

    void serve (int client)
    {
        // Two-second send and receive timeouts keep a stalled client from holding the single
        // accept loop past the test's deadlines.
        const timeval limit { 2, 0 };
        setsockopt (client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
        setsockopt (client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof (limit));
        std::unique_ptr<SSL, Releaser<SSL, SSL_free>> ssl (SSL_new (context.get()));
        SSL_set_fd (ssl.get(), client);

        // A failed handshake returns before handshakes is counted, which is what the tests check
        // for rejected servers.
        if (SSL_accept (ssl.get()) != 1)
            return;

        ++handshakes;
        std::string request;
        char buffer[1024];

        // Reads until the request's header ends with a blank line, or until the peer stops or a
        // read fails.
        for (int got; request.find ("\r\n\r\n") == std::string::npos && (got = SSL_read (ssl.get(), buffer, sizeof (buffer))) > 0;)
            request.append (buffer, (size_t) got);

        // The same document goes back whatever was asked for, with Connection: close, so the
        // client reads to the stated length and then the end.
        const auto answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string (document.size()) + "\r\nConnection: close\r\n\r\n" + document;
        SSL_write (ssl.get(), answer.data(), (int) answer.size());
        SSL_shutdown (ssl.get());
    }

    void run()
    {
        while (! stop)
        {
            pollfd p { listener, POLLIN, 0 };

            if (poll (&p, 1, 20) <= 0)
                continue;

            const auto client = accept (listener, nullptr, nullptr);

            if (client >= 0)
            {
                serve (client);
                close (client);
            }
        }
    }

    const std::unique_ptr<SSL_CTX, Releaser<SSL_CTX, SSL_CTX_free>> context;
    const std::string document;
    int listener = -1, port = 0;
    std::atomic<bool> stop { false };
    mutable std::mutex lock;
    std::set<std::string> others; // guarded by lock
    std::thread thread;
};

// Turning either check of the server's certificate off lets one of these through.
TEST (UpdateRequestOverTls, OnlyATrustedCertificateForTheSitesNameIsTaken)
{
    const std::string document ("{\"scale-vantor\": {\"version\": \"0.5\"}}");
    const Authority trusted ("Orvo Test Authority"), stranger ("Someone Else's Authority");
    const Key serverKey (EVP_RSA_gen (2048));

    struct Case
    {
        const char* name;
        const Authority& issuer;
        const char* certifiedName;
        bool taken;
    };

    for (const auto& c : { Case { "a trusted certificate for the name", trusted, "DNS:orvo.test", true },
                           Case { "an untrusted authority", stranger, "DNS:orvo.test", false },
                           Case { "another name", trusted, "DNS:elsewhere.test", false },
                           Case { "the address the name stands for", trusted, "IP:127.0.0.1", false } })
    {
        const auto certificate = makeCertificate (serverKey.get(), "Orvo Test Site", c.issuer.certificate.get(), c.issuer.key.get(), c.certifiedName);
        OpenSslServer server (certificate.get(), serverKey.get(), document);

        // An empty string stands for a rejected fetch; the name is streamed into any failure
        // message.
        EXPECT_EQ (WebUpdateFeedRequest (5000, trusted.file.getFile()).fetch (server.address ("orvo.test")), c.taken ? document : std::string()) << c.name;
        EXPECT_EQ (server.helloes.load(), 1) << c.name;
        EXPECT_EQ (server.offeredOtherKeyExchanges(), std::set<std::string>()) << c.name;
    }
}

// A server that would pick a finite-field group (its size its own choice) finds none on offer.
TEST (UpdateRequestOverTls, OnlyEllipticCurveKeyExchangeIsOffered)
{
    const std::string document ("{\"scale-vantor\": {\"version\": \"0.5\"}}");
    const Authority trusted ("Orvo Test Authority");
    const Key serverKey (EVP_RSA_gen (2048));
    const auto certificate = makeCertificate (serverKey.get(), "Orvo Test Site", trusted.certificate.get(), trusted.key.get(), "DNS:orvo.test");

    struct Case
    {
        const char* name;
        const char *ciphers, *groups;
        bool taken;
    };

    // Cases with a cipher list pin the server to TLS 1.2 with those suites; cases with a group
    // list leave TLS 1.3 on and restrict its groups.
    for (const auto& c : { Case { "TLS 1.2 with ECDHE", "ECDHE-RSA-AES128-GCM-SHA256", "", true },
                           Case { "TLS 1.2 with finite-field DHE only", "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-SHA256", "", false },
                           Case { "TLS 1.3 with X25519", "", "X25519", true },
                           Case { "TLS 1.3 with finite-field groups only", "", "ffdhe2048:ffdhe8192", false } })
    {
        OpenSslServer server (certificate.get(), serverKey.get(), document, c.ciphers, c.groups);

        EXPECT_EQ (WebUpdateFeedRequest (5000, trusted.file.getFile()).fetch (server.address ("orvo.test")), c.taken ? document : std::string()) << c.name;
        // A rejected case must fail during the handshake, before any handshake completes, rather
        // than after fetching.
        EXPECT_EQ (server.handshakes.load(), c.taken ? 1 : 0) << c.name;
        EXPECT_EQ (server.offeredOtherKeyExchanges(), std::set<std::string>()) << c.name;
    }
}

TEST (UpdateRequestOverTls, AHugeServerKeyEndsTheHandshakeWithinTheDeadline)
{
    const Key authorityKey (EVP_RSA_gen (2048));
    const auto authority = makeCertificate (authorityKey.get(), "Orvo Test Authority", nullptr, authorityKey.get());
    const auto authorityFile = juce::File::createTempFile ("pem");
    {
        std::unique_ptr<BIO, Releaser<BIO, BIO_free_all>> out (BIO_new_file (authorityFile.getFullPathName().toRawUTF8(), "w"));
        PEM_write_bio_X509 (out.get(), authority.get());
    }

    const Key control (EVP_RSA_gen (2048));
    // A 65536-bit modulus with an exponent just as long makes each signature check a very slow
    // exponentiation.
    const auto huge = hugeExponentKey (65536);
    ASSERT_NE (huge, nullptr);

    // The request's deadline in ms; the timing check below allows 500 ms on top of it.
    constexpr int deadline = 3000;
    const auto request = [&]
    { return std::make_unique<WebUpdateFeedRequest> (deadline, authorityFile); };

    // The control: the client trusts the chain, takes the signature and goes on to its own key
    // exchange, so the same handshake with the huge key reaches the key and not the chain.
    {
        // The hand-made server never finishes the handshake, so fetch returns empty here too; what
        // matters is that the client sent its own key exchange, which proves it accepted this
        // chain and signature.
        const auto certificate = makeCertificate (control.get(), "127.0.0.1", authority.get(), authorityKey.get());
        HandMadeTlsServer server (certificate.get(), control.get());
        EXPECT_EQ (request()->fetch (server.address()), std::string());
        ASSERT_TRUE (server.served (1));
        EXPECT_EQ (server.clientKeyExchanges.load(), 1);
    }

    const auto certificate = makeCertificate (huge.get(), "127.0.0.1", authority.get(), authorityKey.get());

    {
        // A null signing key makes the server send a random signature of the huge key's size, 8192
        // bytes, so the client must do the costly check to reject it.
        HandMadeTlsServer server (certificate.get(), nullptr);
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_EQ (request()->fetch (server.address()), std::string());
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) deadline + 500);
        ASSERT_TRUE (server.served (1));
        EXPECT_EQ (server.helloes.load(), 1);
        // One alert and no client key exchange show the client stopped during the signature check
        // rather than after accepting it.
        EXPECT_EQ (server.alerts.load(), 1); // the client gives up at the key
        EXPECT_EQ (server.clientKeyExchanges.load(), 0);
    }

    // Unloading while such a check runs.
    {
        HandMadeTlsServer server (certificate.get(), nullptr);
        FakeDesktop desktop;
        // Update checks made from here get a request with the same 3000 ms deadline.
        getDesktopServices().createUpdateFeedRequest = request;
        UpdateChecks::getInstance()->start (server.address(), productSlug, productName, productVersion);

        // Runs the message loop in 1 ms steps, for up to 5000 ms, until the server has seen a
        // hello, so the check is in progress when the instance is deleted.
        for (const auto end = juce::Time::getMillisecondCounter() + 5000; server.helloes.load() == 0 && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        EXPECT_EQ (server.helloes.load(), 1);
        const auto started = juce::Time::getMillisecondCounter();
        // Deleting the instance must return within 500 ms even though a check of the huge key is
        // still under way.
        UpdateChecks::deleteInstance();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 500u);
    }

    // The file was created by BIO_new_file and is not a TemporaryFile, so it is removed by hand
    // here.
    authorityFile.deleteFile();
}
} // namespace
#endif
