/*
 * Makes a self-signed P-256 CA with OpenSSL and uses its key to sign a new certificate for each
 * server context. Both kinds of certificate start in certificado(), then get an issuer name and
 * extensions, and are signed last, because the signature covers everything set before it. OpenSSL
 * objects sit in unique_ptrs, and a failed check throws std::runtime_error through comprobar().
 * The CA's PEM file is written when its path is first asked for.
 */
#include "support/https/autoridad.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <mutex>
#include <stdexcept>

namespace prueba {
namespace {

struct BorrarX509 {
    void operator()(X509* x) const { X509_free(x); }
};
struct BorrarClave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BorrarBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Cert = std::unique_ptr<X509, BorrarX509>;
using Clave = std::unique_ptr<EVP_PKEY, BorrarClave>;

void comprobar(bool ok, const char* que) {
    if (!ok) throw std::runtime_error(std::string("test CA: ") + que);
}

Clave clave_nueva() {
    Clave k(EVP_EC_gen("P-256"));
    comprobar(k != nullptr, "key generation");
    return k;
}

// `valor` uses the syntax of OpenSSL's configuration files. The context gives it both
// certificates: "hash" is computed from the key of `cert`, and "keyid" is copied from `emisor`, so
// those must be in place first.
void extension(X509* cert, X509* emisor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emisor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    comprobar(ext != nullptr, valor);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns a certificate with no issuer and no signature; the caller adds both.
Cert certificado(EVP_PKEY* clave, const char* nombre) {
    Cert c(X509_new());
    comprobar(c != nullptr, "X509_new");
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(c.get(), 2);
    unsigned char serie[8];
    RAND_bytes(serie, sizeof serie);
    // Keeps the serial below 2^63, so that it is positive and fits in eight bytes: a first byte of
    // 0xff becomes 0x7f.
    serie[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serie, sizeof serie, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
    BN_free(bn);
    // Valid from an hour ago, which tolerates a clock slightly behind, until 604800 s (seven days)
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 7 * 24 * 3600);
    X509_set_pubkey(c.get(), clave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(nombre), -1, -1, 0);
    return c;
}

}  // namespace

struct Autoridad::Datos {
    Clave clave;
    Cert cert;
    std::once_flag escrito;
    QTemporaryDir carpeta;
    QString pem;
};

Autoridad::Autoridad() : d_(std::make_unique<Datos>()) {
    d_->clave = clave_nueva();
    d_->cert = certificado(d_->clave.get(), "Dravik throwaway test CA");
    X509_set_issuer_name(d_->cert.get(), X509_get_subject_name(d_->cert.get()));
    extension(d_->cert.get(), d_->cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    extension(d_->cert.get(), d_->cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    extension(d_->cert.get(), d_->cert.get(), NID_subject_key_identifier, "hash");
    comprobar(X509_sign(d_->cert.get(), d_->clave.get(), EVP_sha256()) > 0, "CA signature");
}

Autoridad::~Autoridad() = default;

// The static object lives until the program exits, and its temporary folder, with the PEM file,
// goes with it.
Autoridad& Autoridad::global() {
    static Autoridad ca;
    static std::once_flag entorno;
    std::call_once(entorno, [] { qputenv("DRAVIK_CA_BUNDLE", ca.archivo_pem().toLocal8Bit()); });
    return ca;
}

QString Autoridad::archivo_pem() const {
    // If the write throws, call_once leaves the flag unset and the next call tries again.
    std::call_once(d_->escrito, [this] {
        std::unique_ptr<BIO, BorrarBio> bio(BIO_new(BIO_s_mem()));
        PEM_write_bio_X509(bio.get(), d_->cert.get());
        char* datos = nullptr;
        // `datos` points into the BIO's own buffer, so `bio` must outlive the write.
        const long largo = BIO_get_mem_data(bio.get(), &datos);
        d_->pem = QDir(d_->carpeta.path()).filePath(QStringLiteral("ca.pem"));
        QFile f(d_->pem);
        comprobar(f.open(QIODevice::WriteOnly) && f.write(datos, largo) == largo, "CA file");
    });
    return d_->pem;
}

SSL_CTX* Autoridad::contexto_servidor(const QStringList& nombres) const {
    Clave clave = clave_nueva();
    Cert cert = certificado(clave.get(), "Dravik test server");
    X509_set_issuer_name(cert.get(), X509_get_subject_name(d_->cert.get()));
    QStringList alternativos;
    for (const QString& n : nombres) {
        in_addr ip{};
        const bool es_ip = ::inet_pton(AF_INET, n.toLatin1().constData(), &ip) == 1;
        alternativos << (es_ip ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + n;
    }
    const QByteArray san = alternativos.join(QLatin1Char(',')).toLatin1();
    extension(cert.get(), d_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    extension(cert.get(), d_->cert.get(), NID_key_usage, "critical,digitalSignature");
    extension(cert.get(), d_->cert.get(), NID_ext_key_usage, "serverAuth");
    // Fails unless the CA has a subject key identifier, which the constructor adds.
    extension(cert.get(), d_->cert.get(), NID_authority_key_identifier, "keyid:always");
    extension(cert.get(), d_->cert.get(), NID_subject_alt_name, san.constData());
    comprobar(X509_sign(cert.get(), d_->clave.get(), EVP_sha256()) > 0, "server signature");

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    comprobar(ctx != nullptr, "SSL_CTX_new");
    // The context takes its own references, so the local key and certificate can be released on
    // return.
    comprobar(SSL_CTX_use_certificate(ctx, cert.get()) == 1 &&
                  SSL_CTX_use_PrivateKey(ctx, clave.get()) == 1 &&
                  SSL_CTX_check_private_key(ctx) == 1,
              "server certificate");
    return ctx;
}

}  // namespace prueba
