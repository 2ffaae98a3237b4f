#include "services/UpdateCheck.h"
#include "tests/services/FakeDesktop.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include "tests/services/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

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
    Number n (BN_new()), e (BN_new());
    BN_rand (n.get(), bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_copy (e.get(), n.get());
    BN_sub_word (e.get(), 2);

    std::unique_ptr<OSSL_PARAM_BLD, Releaser<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>> build (OSSL_PARAM_BLD_new());
    OSSL_PARAM_BLD_push_BN (build.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN (build.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    std::unique_ptr<OSSL_PARAM, Releaser<OSSL_PARAM, OSSL_PARAM_free>> params (OSSL_PARAM_BLD_to_param (build.get()));
    std::unique_ptr<EVP_PKEY_CTX, Releaser<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> context (EVP_PKEY_CTX_new_from_name (nullptr, "RSA", nullptr));

    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init (context.get());
    EVP_PKEY_fromdata (context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get());
    return Key (key);
}

void addExtension (X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx (&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value);
    X509_add_ext (certificate, extension, -1);
    X509_EXTENSION_free (extension);
}

// Signed by issuer (itself when null) with issuerKey, valid from an hour ago for a day.
Certificate makeCertificate (EVP_PKEY* subjectKey, const char* name, X509* issuer, EVP_PKEY* issuerKey)
{
    Certificate certificate (X509_new());
    auto* const x = certificate.get();
    X509_set_version (x, 2);
    ASN1_INTEGER_set (X509_get_serialNumber (x), issuer == nullptr ? 1 : 2);
    X509_gmtime_adj (X509_getm_notBefore (x), -3600);
    X509_gmtime_adj (X509_getm_notAfter (x), 86400);
    X509_set_pubkey (x, subjectKey);
    X509_NAME_add_entry_by_txt (X509_get_subject_name (x), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (name), -1, -1, 0);
    X509_set_issuer_name (x, X509_get_subject_name (issuer != nullptr ? issuer : x));

    if (issuer == nullptr)
    {
        addExtension (x, x, NID_basic_constraints, "critical,CA:TRUE");
        addExtension (x, x, NID_key_usage, "critical,keyCertSign");
    }
    else
    {
        addExtension (x, issuer, NID_subject_alt_name, "IP:127.0.0.1");
    }

    X509_sign (x, issuerKey, EVP_sha256());
    return certificate;
}

Bytes toDer (X509* certificate)
{
    unsigned char* data = nullptr;
    const auto size = i2d_X509 (certificate, &data);
    Bytes der (data, data + juce::jmax (0, size));
    OPENSSL_free (data);
    return der;
}

void append (Bytes& out, unsigned value, int bytes)
{
    while (--bytes >= 0)
        out.push_back ((unsigned char) (value >> (8 * bytes)));
}

void append (Bytes& out, const Bytes& more) { out.insert (out.end(), more.begin(), more.end()); }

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
        for (const auto end = juce::Time::getMillisecondCounter() + 5000; connections.load() < n && juce::Time::getMillisecondCounter() < end;)
            juce::Thread::sleep (1);

        return connections.load() >= n;
    }

    std::atomic<int> connections { 0 }, helloes { 0 }, alerts { 0 }, clientKeyExchanges { 0 };

private:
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

        Bytes body ((size_t) (header[3] << 8 | header[4]));

        if (! readExactly (fd, body.data(), body.size()))
            return std::nullopt;

        return std::make_pair ((int) header[0], body);
    }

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
        append (chain, (unsigned) certificate.size(), 3);
        append (chain, certificate);
        Bytes certificates;
        append (certificates, (unsigned) chain.size(), 3);
        append (certificates, chain);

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
        if (signingKey == nullptr)
            return randomBytes (signatureSize);

        std::unique_ptr<EVP_MD_CTX, Releaser<EVP_MD_CTX, EVP_MD_CTX_free>> context (EVP_MD_CTX_new());
        size_t size = 0;
        EVP_DigestSignInit (context.get(), nullptr, EVP_sha256(), nullptr, signingKey);
        EVP_DigestSign (context.get(), nullptr, &size, data.data(), data.size());
        Bytes signature (size);
        EVP_DigestSign (context.get(), signature.data(), &size, data.data(), data.size());
        signature.resize (size);
        return signature;
    }

    void serve (int client)
    {
        const auto hello = readRecord (client);

        if (! hello || hello->first != 22 || hello->second.size() < 38 || hello->second[0] != 1)
            return;

        ++helloes;
        const Bytes clientRandom (hello->second.begin() + 6, hello->second.begin() + 38);
        const auto flight = serverFlight (clientRandom);

        for (size_t at = 0; at < flight.size(); at += 16384)
        {
            const auto size = juce::jmin ((size_t) 16384, flight.size() - at);
            Bytes record { 22, 3, 3 };
            append (record, (unsigned) size, 2);
            record.insert (record.end(), flight.begin() + (long) at, flight.begin() + (long) (at + size));

            if (send (client, record.data(), record.size(), MSG_NOSIGNAL) != (ssize_t) record.size())
                return;
        }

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
    EVP_PKEY* const signingKey;
    int listener = -1, port = 0;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Every name is this machine.
NameLookupStart loopbackLookup()
{
    struct Loopback : NameLookup
    {
        std::optional<juce::StringArray> poll() override { return juce::StringArray ("127.0.0.1"); }
    };

    return [] (const juce::String&)
    { return std::make_unique<Loopback>(); };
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
    const auto huge = hugeExponentKey (65536);
    ASSERT_NE (huge, nullptr);

    constexpr int deadline = 3000;
    const auto request = [&]
    { return std::make_unique<WebUpdateFeedRequest> (deadline, loopbackLookup(), authorityFile); };

    // The control: the client trusts the chain, takes the signature and goes on to its own key
    // exchange, so the same handshake with the huge key reaches the key and not the chain.
    {
        const auto certificate = makeCertificate (control.get(), "127.0.0.1", authority.get(), authorityKey.get());
        HandMadeTlsServer server (certificate.get(), control.get());
        EXPECT_EQ (request()->fetch (server.address()), juce::String());
        ASSERT_TRUE (server.served (1));
        EXPECT_EQ (server.clientKeyExchanges.load(), 1);
    }

    const auto certificate = makeCertificate (huge.get(), "127.0.0.1", authority.get(), authorityKey.get());

    {
        HandMadeTlsServer server (certificate.get(), nullptr);
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_EQ (request()->fetch (server.address()), juce::String());
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) deadline + 500);
        ASSERT_TRUE (server.served (1));
        EXPECT_EQ (server.helloes.load(), 1);
        EXPECT_EQ (server.alerts.load(), 1); // the client gives up at the key
        EXPECT_EQ (server.clientKeyExchanges.load(), 0);
    }

    // Unloading while such a check runs.
    {
        HandMadeTlsServer server (certificate.get(), nullptr);
        FakeDesktop desktop;
        getDesktopServices().createUpdateFeedRequest = request;
        UpdateChecks::getInstance()->start (server.address(), productSlug, productName, productVersion);

        for (const auto end = juce::Time::getMillisecondCounter() + 5000; server.helloes.load() == 0 && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        EXPECT_EQ (server.helloes.load(), 1);
        const auto started = juce::Time::getMillisecondCounter();
        UpdateChecks::deleteInstance();
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 500u);
    }

    authorityFile.deleteFile();
}
} // namespace
#endif
