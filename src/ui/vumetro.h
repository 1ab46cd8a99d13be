#pragma once
// The level meter of the transmit console: dBFS from -60 to 0 in 1 dB segments. The bright
// part is the RMS, the dim part above it reaches the peak, a white mark holds the recent
// peak; the readings and a CLIP lamp sit on the right. The caller feeds it about every
// 33 ms; it repaints only when what it shows changes.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

class QPainter;

class Vumetro : public QWidget {
    Q_OBJECT
public:
    static constexpr double MIN_DB = -60.0;
    static constexpr std::array<int, 9> ESCALA = {-60, -50, -40, -30, -20, -10, -6, -3, 0};
    static constexpr double CAIDA = 15.0;       // dB per second, RMS and peak bars
    static constexpr double RETENCION = 1.5;    // seconds the held peak stays
    static constexpr double CAIDA_PICO = 20.0;  // dB per second, held peak
    static constexpr double CLIP_DB = -0.5;
    static constexpr double CLIP_SEGUNDOS = 2.0;
    static constexpr int ANCHO_LECTURA = 140;
    static constexpr int ALTO_BARRA = 16;

    // Monotonic seconds; the steady clock unless a test gives its own.
    using Reloj = std::function<double()>;

    explicit Vumetro(QWidget* parent = nullptr, Reloj reloj = {});

    // A reading on the 0 to 32768 scale.
    void actualizar(double rms, double peak);
    bool clip() const;
    // Nothing lit and nothing left to fall: until a reading above the scale comes, the
    // meter cannot change, so its feeder may pause.
    bool en_reposo() const;

    double rms() const { return rms_; }
    double pico() const { return pico_; }
    double retenido() const { return retenido_; }

    static double a_db(double valor);
    static QColor color_zona(double db);
    static double x_db(const QRectF& barra, double db);
    // The bar of a meter `ancho` pixels wide, the step of its segments and the gap
    // between them.
    static QRectF barra(int ancho);
    static double paso(const QRectF& barra);
    static double hueco(double paso);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The tooltip, made when it is asked for (it may read figures that change with every
    // frame); an empty text shows none.
    using Ayuda = std::function<QString()>;
    void set_ayuda(Ayuda ayuda) { ayuda_ = std::move(ayuda); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    using Mostrado = std::tuple<double, double, double, bool>;

    // What never moves (background, frame, scale) with every segment at one brightness: a
    // repaint copies parts of these instead of drawing sixty segments and the scale again.
    // Over an opaque background they are opaque, and copying them is a plain copy.
    struct Capas {
        QSize tam;
        qreal dpr = 0;
        QBrush fondo;
        QPixmap apagado, medio, lleno;
    };
    const Capas& capas(const QRectF& barra, const QBrush& fondo);
    QPixmap capa(const QRectF& barra, const QBrush& fondo, int alfa) const;
    void pintar_segmentos(QPainter& p, const QRectF& barra, int alfa) const;
    void pintar_escala(QPainter& p, const QRectF& barra) const;
    void pintar_marca(QPainter& p, const QRectF& barra) const;
    void pintar_lecturas(QPainter& p, const QRectF& barra, const QRegion& zona);
    // What changed between two states: the bar and the readings, the lamp; the scale never.
    QRegion cambiado(const Mostrado& antes, const Mostrado& ahora) const;
    // The held peak over the RMS, right of the bar `barra`.
    QRectF lecturas(const QRectF& barra) const;
    QRectF lampara() const;

    // Texts in one font, each laid out once: while a station is heard the readings change
    // with every repaint, and laying their text out again was most of a repaint's cost.
    // A reading takes a few hundred values at most.
    class Rotulos {
    public:
        explicit Rotulos(const QFont& fuente);
        // Drawn where QPainter::drawText would put it in `caja` with `alineacion`.
        void escribir(QPainter& p, const QRectF& caja, Qt::Alignment alineacion,
                      const QString& texto);

    private:
        struct Hecho {
            QStaticText texto;
            double ancho;
        };
        QFont fuente_;
        double alto_;
        QHash<QString, Hecho> hechos_;
    };

    Reloj reloj_;
    Ayuda ayuda_;
    double rms_ = MIN_DB;
    double pico_ = MIN_DB;
    double retenido_ = MIN_DB;
    double t_retenido_ = 0.0;
    double t_clip_ = -CLIP_SEGUNDOS;
    double t_ultimo_;
    std::optional<Mostrado> dibujado_;
    Capas capas_;
    Rotulos lectura_, lectura_rms_, rotulo_clip_;
};
