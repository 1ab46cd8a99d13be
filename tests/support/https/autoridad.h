#pragma once
// A throwaway certificate authority made in memory at test time. The process-wide one is
// the only CA the program trusts in tests (through DRAVIK_CA_BUNDLE); any other instance
// stands for a stranger the client must refuse.
#include <QString>
#include <QStringList>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace prueba {

class Autoridad {
public:
    Autoridad();
    ~Autoridad();
    Autoridad(const Autoridad&) = delete;
    Autoridad& operator=(const Autoridad&) = delete;

    // The CA the tests trust; made on first use, which also points DRAVIK_CA_BUNDLE at
    // its certificate. Call it early, before any thread reads the environment.
    static Autoridad& global();

    // PEM file of the CA certificate (written on first call, removed with the object).
    QString archivo_pem() const;

    // A server context whose certificate names `nombres` (IP addresses or DNS names) as
    // its subject alternative names, signed by this CA. The caller frees it.
    SSL_CTX* contexto_servidor(const QStringList& nombres) const;

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

}  // namespace prueba
