// What the operator reads when a sound device fails: the device by its name and what
// happened to it, in the interface language, for a failure to open and one in use alike.
#include <gtest/gtest.h>

#include "lang/textos.h"
#include "ui/mensajes.h"

namespace {

const QString USB = QStringLiteral("3:USB Audio CODEC: Audio (hw:1,0)");
const QString MIC = QStringLiteral("5:Webcam Mic");

TEST(MensajesAudio, ADeviceThatStopsInUseIsNamedWithWhatHappenedInEachLanguage) {
    for (const lang::Textos* L : {&lang::english, &lang::spanish, &lang::portugues}) {
        const QString al_abrir = mensajes::de_error(
            *L,
            ev::error{QStringLiteral("Audio: Device unavailable"),
                      ev::FalloAudio{false, USB, ev::FalloAudio::Cuando::al_abrir,
                                     QStringLiteral("Device unavailable")}},
            USB, MIC);
        const QString salida = mensajes::de_error(
            *L,
            ev::error{QStringLiteral("Audio: USB Audio CODEC: Audio (hw:1,0): Input/output error"),
                      ev::FalloAudio{false, USB, ev::FalloAudio::Cuando::en_uso,
                                     QStringLiteral("Input/output error")}},
            USB, MIC);
        const QString entrada = mensajes::de_error(
            *L,
            ev::error{QStringLiteral("Audio: default: Input/output error"),
                      ev::FalloAudio{true, QString(), ev::FalloAudio::Cuando::en_uso,
                                     QStringLiteral("Input/output error")}},
            USB, MIC);
        const QString nombre = QStringLiteral("USB Audio CODEC: Audio (hw:1,0)");
        // Told apart: not opened, the loudspeaker stopped, the microphone stopped.
        EXPECT_NE(salida, al_abrir);
        EXPECT_NE(entrada, salida);
        // Not the bare "Audio: ..." the client reports, which is English.
        EXPECT_FALSE(salida.startsWith(QStringLiteral("Audio:"))) << salida.toStdString();
        EXPECT_TRUE(salida.contains(nombre)) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("3:"))) << "the index is no name";
        EXPECT_TRUE(salida.contains(QStringLiteral("Input/output error")));
        EXPECT_TRUE(salida.contains(QString(L->TAB_SETTING)));
        // The default device in the language's own words; the saved input is not it.
        EXPECT_TRUE(entrada.contains(QString(L->AUDIO_PREDETERMINADO))) << entrada.toStdString();
        EXPECT_FALSE(entrada.contains(QStringLiteral("Webcam Mic")));
        EXPECT_TRUE(al_abrir.contains(nombre) && al_abrir.contains(QStringLiteral("Webcam Mic")));
    }
    // The three languages say it differently.
    const auto en_uso = [](const lang::Textos& L) {
        return mensajes::de_error(
            L,
            ev::error{QString(), ev::FalloAudio{false, USB, ev::FalloAudio::Cuando::en_uso,
                                                QStringLiteral("x")}},
            USB, MIC);
    };
    EXPECT_NE(en_uso(lang::english), en_uso(lang::spanish));
    EXPECT_NE(en_uso(lang::spanish), en_uso(lang::portugues));
    // Any other failure is shown as it came.
    EXPECT_EQ(mensajes::de_error(lang::spanish, ev::error{QStringLiteral("boom")}, USB, MIC),
              QStringLiteral("boom"));
}

}  // namespace
