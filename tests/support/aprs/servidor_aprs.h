#pragma once
// An APRS-IS line server on loopback for the tests: listens on an ephemeral port of the
// given address, greets each client with a comment line, answers the login with a
// "# logresp" comment, records every line received (terminator kept), sends whatever
// bytes a test gives it, and can close the connection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ServidorAprs {
public:
    // What a server with behaviour of its own does with the client's lines; both run on the
    // server's thread.
    struct Ganchos {
        // The answer to the login line ("user ..."), terminator included; the default
        // verifies every login. Called under the server's lock: it must not call the server.
        std::function<std::string(const std::string& linea)> al_login;
        // Each complete line, terminator kept, after the login answer went out; it may call
        // enviar().
        std::function<void(const std::string& linea)> al_recibir;
    };
    explicit ServidorAprs(const std::string& direccion, Ganchos ganchos = {});
    ~ServidorAprs();
    ServidorAprs(const ServidorAprs&) = delete;
    ServidorAprs& operator=(const ServidorAprs&) = delete;

    int puerto() const { return puerto_; }

    // Each line with its "\n" or "\r\n"; an unfinished line is not listed.
    std::vector<std::string> lineas() const;
    // Waits until at least `n` lines arrived; false on time-out.
    bool esperar_lineas(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(20));
    // Waits until a line equal to `linea` arrived.
    bool esperar_linea(const std::string& linea,
                       std::chrono::milliseconds limite = std::chrono::seconds(20));
    // Waits until `n` connections were accepted in all.
    bool esperar_conexion(int n = 1, std::chrono::milliseconds limite = std::chrono::seconds(20));
    // True once the client ended its side of the connection.
    bool esperar_cierre_del_cliente(std::chrono::milliseconds limite = std::chrono::seconds(20));
    int conexiones() const;

    // Raw bytes to the connected client, in one write; the bytes written (fewer once the
    // client has gone).
    std::size_t enviar(std::string_view datos);
    // From now on nothing more is read from the client, as a server that accepts and never
    // reads: its writes fill the buffers and then wait.
    void dejar_de_leer();
    // Ends the connection from the server's side.
    void cerrar_conexion();

private:
    void servir();
    void leido(const char* datos, std::size_t n);

    int escucha_ = -1;
    int despertar_[2] = {-1, -1};
    int puerto_ = 0;
    mutable std::mutex mutex_;
    std::mutex escritura_;  // one write to the client at a time; taken after mutex_, if both
    std::condition_variable cv_;
    int cliente_ = -1;
    int conexiones_ = 0;
    bool cliente_cerro_ = false;
    bool logresp_enviado_ = false;
    std::atomic<bool> sordo_{false};
    std::string pendiente_;
    std::vector<std::string> lineas_;
    const Ganchos ganchos_;  // fixed before the thread starts
    std::thread hilo_;
};
