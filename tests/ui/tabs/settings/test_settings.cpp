// The settings tab over a real config.ini, real ALSA test devices and a loopback HTTPS
// server, on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <thread>

#include "core/audio/audio.h"
#include "core/core.h"
#include "lang/textos.h"
#include "support/https/servidor_https.h"
#include "ui/mensajes.h"
#include "ui/tabs/settings/pestana_prueba.h"

using prueba::Cuadro;

namespace {

const lang::Textos& L = lang::english;

// Returns the texts as one list, so a single comparison checks order, count and duplicates
// together.
QStringList textos(const QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
}

// The device string of `nombre` in the current list.
QString dispositivo(const QString& nombre, bool entrada) {
    // A device string is an index, a colon and a name. Taking everything after the first colon
    // drops the index, so "77:dravik_c" matches `dravik_c`, and a name that has colons of its own
    // stays whole.
    for (const QString& d : audio::listar_dispositivos(entrada))
        if (d.section(QLatin1Char(':'), 1) == nombre) return d;
    // No match gives a null string. Where a test builds on the result it asserts that it is not
    // empty first, or two missing devices would compare equal.
    return {};
}

using prueba::Pestana;

// Combos fall back to their first item and spin boxes to the nearest bound, and the save then
// replaces the bad value in the file with the one shown.
TEST_F(Pestana, ValuesNotAmongTheItemsShowTheFirstOneOrTheNearestBoundAndSaveIt) {
    // Each value misses in its own way: unknown words, a "Serial" that is only the start of real
    // items, numbers between or below the listed ones (90, 45), and numbers outside a spin box's
    // range. `dmrID` is the exception: the saved ID is itself the item offered, so it must come
    // through unchanged.
    abrir(
        QStringLiteral("[DEFAULTS]\nlanguage = Klingon\nlocation = Mars\ndmrID = 7221001\n"
                       "[RXCTRL]\nrxCtrl = Serial XYZ\nvox_threshold = 0\nvox_delay = 9999\n"
                       "vox_return = -3\n[TXCTRL]\ntxCtrl = Serial\ntot = 90\n"
                       "[APRS]\ninterval = 45\n"));
    // One row serves both passes: `campo` is the widget's object name, `seccion` and `clave` say
    // where it is saved, and `mostrado` is expected on screen first and in the file afterwards.
    const struct {
        const char* campo;
        const char* seccion;
        const char* clave;
        QString mostrado;
    } casos[] = {
        {"language", "DEFAULTS", "language", "Spanish"},
        {"location", "DEFAULTS", "location", "Argentina"},
        {"dmrid", "DEFAULTS", "dmrID", "7221001"},
        {"rxctrl", "RXCTRL", "rxCtrl", "Manual"},
        {"txctrl", "TXCTRL", "txCtrl", "Manual"},
        {"tot", "TXCTRL", "tot", "60"},
        {"aprs_interval", "APRS", "interval", "60"},
        {"vox_threshold", "RXCTRL", "vox_threshold", "1"},
        {"vox_delay", "RXCTRL", "vox_delay", "500"},
        {"vox_return", "RXCTRL", "vox_return", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        // Looked up as a plain QWidget because the table mixes combos and spin boxes; the cast
        // below picks how the value is read.
        auto* w = tab->findChild<QWidget*>(QLatin1String(c.campo));
        ASSERT_NE(w, nullptr);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_EQ(combo->currentText(), c.mostrado);
        } else {
            EXPECT_EQ(qobject_cast<QSpinBox*>(w)->text(), c.mostrado);
        }
    }
    // guardar() returns the message boxes the save raised, so an empty result means it went
    // through without complaint.
    EXPECT_TRUE(guardar().empty());
    // Second pass, after the save: `vox_delay` was read as 9999 and shown as 500, so 500 must now
    // be in the file.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(en_archivo(c.seccion, c.clave), c.mostrado);
    }
}

TEST_F(Pestana, ListsOfferTheirItemsInOrderAndSelectTheSavedOne) {
    // Each saved value differs from the first item of its list, so a selection that merely fell
    // back to the first one would be noticed.
    abrir(QStringLiteral("[DEFAULTS]\nlanguage = Português\nlocation = International\n"
                         "[RXCTRL]\nrxCtrl = Serial DSR\n[TXCTRL]\ntxCtrl = Serial DTR\n"
                         "tot = 300\n[APRS]\ninterval = 600\n"),
          {"/dev/ttyS0"});
    const struct {
        const char* campo;
        QStringList items;
        QString actual;
    } casos[] = {
        {"language", {"Spanish", "English", "Português"}, "Português"},
        {"location", {"Argentina", "International"}, "International"},
        {"rxctrl", {"Manual", "VOX", "Serial CD", "Serial CTS", "Serial DSR"}, "Serial DSR"},
        {"txctrl", {"Manual", "Serial RTS", "Serial DTR"}, "Serial DTR"},
        {"tot", {"60", "120", "180", "240", "300"}, "300"},
        {"aprs_interval",
         {"60", "90", "120", "150", "180", "210", "240", "270", "300", "600"},
         "600"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        auto* combo = campo<QComboBox>(c.campo);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(textos(combo), c.items);
        EXPECT_EQ(combo->currentText(), c.actual);
    }
    auto* paginas = campo<QTabWidget>("paginas");
    QStringList titulos;
    for (int i = 0; i < paginas->count(); ++i) titulos << paginas->tabText(i);
    // The titles are expected in English although the file says Português: the saved language
    // alone does not change the texts of this tab. "APRS" and "Auto" are literals, not entries of
    // the text table.
    EXPECT_EQ(titulos, (QStringList{L.TAB_GENERAL, L.TAB_PLATAF, L.TAB_RXCTRL, L.TAB_TXCTRL, "APRS",
                                    "Auto"}));
}

TEST_F(Pestana, CallsignTurnsUpperCaseAsTypedAndIsSavedTrimmed) {
    abrir();
    auto* call = campo<QLineEdit>("my_call");
    call->clear();
    // Real key events are sent, so the conversion is checked as the operator would see it. The
    // spaces at both ends must survive in the field; they go only when saving.
    QTest::keyClicks(call, QStringLiteral(" lu1abc/p "));
    EXPECT_EQ(call->text(), " LU1ABC/P ");
    guardar();
    // Reading the file trims values too: look at what was set.
    EXPECT_EQ(cfg->get(&::Ajustes::my_call), "LU1ABC/P");
    EXPECT_EQ(en_archivo("DEFAULTS", "myCall"), "LU1ABC/P");
}

TEST_F(Pestana, SaveWritesEveryFieldToItsKeyAndCredentialsOnlyToTheStore) {
    // `/dev/ttyUSB0` comes second, so finding it in the file later proves the choice was saved and
    // not the first port by default.
    abrir({}, {"/dev/ttyS0", "/dev/ttyUSB0"});
    tab->set_servidores({{"Uno", "uno.example"}, {"Dos", "dos.example"}});
    // Index 1 is shown as "Dos", but what must be saved is its address, `dos.example`.
    campo<QComboBox>("master")->setCurrentIndex(1);
    tab->set_salas_auto({"", "SALA1", "SALA2"});
    // The padding is deliberate: the callsign-like and APRS fields are told apart by whether their
    // outer spaces survive in memory. Host, port, position and SSID are trimmed; message, code and
    // the eQSL user and password are not.
    const std::pair<const char*, QString> lineas[] = {
        {"message", "  hola; nota  "},
        {"code", " 4321 "},
        {"user_eqsl", " yo "},
        {"pass_eqsl", " secreto eqsl "},
        {"qth_eqsl", "casa"},
        {"user_qrz", "lu1abc"},
        {"pass_qrz", "secreto qrz"},
        {"apikey_qrz", "ABCD-1234"},
        {"aprs_host", "  rotate.aprs2.net  "},
        {"aprs_port", " 14580 "},
        {"aprs_lat", " -34.6 "},
        {"aprs_lon", " -58.4 "},
        {"aprs_ssid", " 9 "},
    };
    for (const auto& [nombre, texto] : lineas) campo<QLineEdit>(nombre)->setText(texto);
    // A credential is saved only when typed by the operator.
    for (const char* nombre : {"pass_eqsl", "pass_qrz", "apikey_qrz"}) {
        // QLineEdit tells typing from setText() by different signals, so the text set above is
        // read back, cleared and sent again as key presses. " secreto eqsl " keeps its outer
        // spaces this way.
        auto* e = campo<QLineEdit>(nombre);
        const QString texto = e->text();
        e->clear();
        QTest::keyClicks(e, texto);
    }
    // Ticking `auto` and `aprs` brings their validation into play: the save passes because a room
    // that is not empty is picked below and the APRS lines above are long enough.
    for (const char* nombre : {"alway_on_top", "beep", "key_ptt", "auto", "aprs"})
        campo<QCheckBox>(nombre)->setChecked(true);
    // VOX on the receive side and a serial mode on the transmit side make one save cover both
    // outcomes for `portcom`: empty under RXCTRL, the chosen port under TXCTRL.
    campo<QComboBox>("rxctrl")->setCurrentText("VOX");
    campo<QSpinBox>("vox_threshold")->setValue(1234);
    campo<QSpinBox>("vox_delay")->setValue(25);
    campo<QSpinBox>("vox_return")->setValue(7);
    campo<QComboBox>("txctrl")->setCurrentText("Serial RTS");
    campo<QComboBox>("tx_port")->setCurrentText("/dev/ttyUSB0");
    campo<QComboBox>("tot")->setCurrentText("240");
    campo<QComboBox>("aprs_interval")->setCurrentText("90");
    campo<QComboBox>("auto_room")->setCurrentText("SALA2");

    EXPECT_TRUE(guardar().empty());
    // A single save must be applied exactly once, however many fields changed.
    EXPECT_EQ(aplicados, 1);
    const struct {
        const char* seccion;
        const char* clave;
        QString valor;
    } esperado[] = {
        {"DEFAULTS", "master", "dos.example"},
        {"DEFAULTS", "usereQSL", "yo"},
        {"DEFAULTS", "alway_on_top", "1"},
        {"DEFAULTS", "beep", "1"},
        {"DEFAULTS", "qtheQSL", "casa"},
        {"DEFAULTS", "userQRZ", "lu1abc"},
        {"RXCTRL", "rxCtrl", "VOX"},
        {"RXCTRL", "vox_threshold", "1234"},
        {"RXCTRL", "vox_delay", "25"},
        {"RXCTRL", "vox_return", "7"},
        {"RXCTRL", "portcom", ""},
        {"TXCTRL", "txCtrl", "Serial RTS"},
        {"TXCTRL", "portcom", "/dev/ttyUSB0"},
        {"TXCTRL", "key_ptt", "1"},
        {"TXCTRL", "tot", "240"},
        {"AUTO", "chkbox_auto", "1"},
        {"AUTO", "room", "SALA2"},
        {"APRS", "chkbox_aprs", "1"},
        {"APRS", "host", "rotate.aprs2.net"},
        {"APRS", "port", "14580"},
        {"APRS", "latitude", "-34.6"},
        {"APRS", "longitude", "-58.4"},
        {"APRS", "SSID", "9"},
        {"APRS", "interval", "90"},
    };
    // en_archivo() gives an optional, so the empty `portcom` expected under RXCTRL means a key
    // that is present with no value, not a missing key.
    for (const auto& e : esperado) {
        SCOPED_TRACE(e.clave);
        EXPECT_EQ(en_archivo(e.seccion, e.clave), e.valor);
    }
    // Reading the file trims values too, so what was set is looked at in memory.
    const ::Ajustes a = cfg->valores();
    EXPECT_EQ(a.aprs_host, "rotate.aprs2.net");
    EXPECT_EQ(a.aprs_port, "14580");
    EXPECT_EQ(a.aprs_lat, "-34.6");
    EXPECT_EQ(a.aprs_lon, "-58.4");
    EXPECT_EQ(a.aprs_ssid, "9");
    // The other texts are kept as typed.
    EXPECT_EQ(a.message, "  hola; nota  ");
    EXPECT_EQ(a.code, " 4321 ");
    EXPECT_EQ(a.user_eqsl, " yo ");
    EXPECT_EQ(a.pass_eqsl, " secreto eqsl ");
    EXPECT_EQ(a.pass_qrz, "secreto qrz");
    EXPECT_EQ(a.apikey_qrz, "ABCD-1234");
    // The credential keys must be absent altogether; an empty value would fail here too.
    for (const char* clave : {"passeQSL", "passQRZ", "apikey_QRZ"}) {
        SCOPED_TRACE(clave);
        EXPECT_EQ(en_archivo("DEFAULTS", clave), std::nullopt);
    }
    // The raw file is searched as well, which would catch a password written under some other key.
    // Both passwords contain "secreto"; the API key does not, so it is covered by the key check
    // above alone.
    QFile f(archivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secreto"));
}

TEST_F(Pestana, ValidationShowsTheFirstFailureOnItsPageAndSavesNothing) {
    // These helpers take the tab as a parameter because the table of cases is built before the
    // loop opens a tab for each one.
    auto linea = [](SettingsTab& t, const char* nombre, const QString& texto) {
        t.findChild<QLineEdit*>(QLatin1String(nombre))->setText(texto);
    };
    auto combo = [](SettingsTab& t, const char* nombre, const QString& texto) {
        t.findChild<QComboBox*>(QLatin1String(nombre))->setCurrentText(texto);
    };
    auto marcar = [](SettingsTab& t, const char* nombre) {
        t.findChild<QCheckBox*>(QLatin1String(nombre))->setChecked(true);
    };
    // APRS on with data just long enough, but for one field.
    auto aprs_con = [=](const char* nombre, const QString& texto) {
        // The inner lambda runs long after aprs_con() has returned, so it must hold copies;
        // capturing `texto` by reference would leave it dangling.
        return [=](SettingsTab& t) {
            marcar(t, "aprs");
            linea(t, "aprs_host", "abcdef");
            linea(t, "aprs_port", "1458");
            linea(t, "aprs_lat", "-34");
            linea(t, "aprs_lon", "-58");
            // Goes last so that it overwrites one of the four good values. The shortest lengths
            // accepted, after trimming, are 6 for the host, 4 for the port and 3 for each
            // coordinate: " 145 " has five characters but counts as three.
            linea(t, nombre, texto);
        };
    };
    // `pagina` is compared with the index of the current page, so the SettingsTab page constants
    // must follow the order of the pages. `foco` is the widget that must end up with the focus;
    // for APRS that is the host, whichever field was too short.
    const struct Caso {
        const char* caso;
        std::function<void(SettingsTab&)> preparar;
        QString texto;
        int pagina;
        const char* foco;
    } casos[] = {
        {"serial RX mode without ports", [=](SettingsTab& t) { combo(t, "rxctrl", "Serial CTS"); },
         L.RXCTRL_NOT_COMPORT, SettingsTab::RX, "rx_port"},
        {"serial TX mode without ports", [=](SettingsTab& t) { combo(t, "txctrl", "Serial DTR"); },
         L.TXCTRL_NOT_COMPORT, SettingsTab::TX, "tx_port"},
        {"both serial: RX is told first",
         [=](SettingsTab& t) {
             // TX is changed before RX, so RX being told first comes from the order of the checks
             // and not from the order of the changes.
             combo(t, "txctrl", "Serial RTS");
             combo(t, "rxctrl", "Serial CD");
         },
         L.RXCTRL_NOT_COMPORT, SettingsTab::RX, "rx_port"},
        {"start connected, rooms never came", [=](SettingsTab& t) { marcar(t, "auto"); },
         L.AUTO_NOT_ROOM, SettingsTab::AUTO, "auto_room"},
        {"start connected, the empty room",
         [=](SettingsTab& t) {
             // No room is saved, so the first item is selected, and that is the empty one: having
             // a list is not enough, a named room must be chosen.
             t.set_salas_auto({"", "SALA1"});
             marcar(t, "auto");
         },
         L.AUTO_NOT_ROOM, SettingsTab::AUTO, "auto_room"},
        {"APRS host of five after trimming", aprs_con("aprs_host", "  abcde  "), L.APRS_NOT_SETUP,
         SettingsTab::APRS, "aprs_host"},
        {"APRS port of three", aprs_con("aprs_port", " 145 "), L.APRS_NOT_SETUP, SettingsTab::APRS,
         "aprs_host"},
        {"APRS latitude of two", aprs_con("aprs_lat", "-3"), L.APRS_NOT_SETUP, SettingsTab::APRS,
         "aprs_host"},
        {"APRS longitude of two", aprs_con("aprs_lon", "12"), L.APRS_NOT_SETUP, SettingsTab::APRS,
         "aprs_host"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // A fresh tab for each case. `beep` starts at 0 and is ticked below as a witness: it is
        // valid and unrelated to the failure, so if it reached the settings the refused save was
        // not all or nothing.
        abrir(QStringLiteral("[DEFAULTS]\nbeep = 0\n"));
        // A hidden widget cannot take the focus, so the tab is shown before the save is tried.
        tab->show();
        c.preparar(*tab);
        campo<QCheckBox>("beep")->setChecked(true);
        const auto cuadros = guardar();
        // Exactly one box, even in the case where both RX and TX are wrong. It is an ASSERT
        // because the next lines index the first element.
        ASSERT_EQ(cuadros.size(), 1u);
        EXPECT_EQ(cuadros[0].titulo, "Error");
        EXPECT_EQ(cuadros[0].texto, c.texto);
        EXPECT_EQ(campo<QTabWidget>("paginas")->currentIndex(), c.pagina);
        // focusWidget() tells which child was given the focus even when the window is not the
        // active one, which hasFocus() would require.
        EXPECT_EQ(tab->focusWidget(), campo<QWidget>(c.foco));
        EXPECT_EQ(aplicados, 0);
        EXPECT_TRUE(toasts.empty());
        // Neither the settings in memory nor the file may have changed.
        EXPECT_FALSE(cfg->get(&::Ajustes::beep));
        EXPECT_EQ(en_archivo("DEFAULTS", "beep"), "0");
    }
}

TEST_F(Pestana, AprsDataJustLongEnoughIsSaved) {
    abrir();
    campo<QCheckBox>("aprs")->setChecked(true);
    // The accepted side of the limits in the validation test: six characters after trimming, then
    // four, three and three. "0.0" passes as a longitude because its length is what counts, while
    // "12" is refused there.
    const std::pair<const char*, const char*> lineas[] = {
        {"aprs_host", " abcdef "}, {"aprs_port", "1458"}, {"aprs_lat", "-34"}, {"aprs_lon", "0.0"}};
    for (const auto& [nombre, texto] : lineas) campo<QLineEdit>(nombre)->setText(texto);
    EXPECT_TRUE(guardar().empty());
    EXPECT_EQ(en_archivo("APRS", "chkbox_aprs"), "1");
    EXPECT_EQ(en_archivo("APRS", "host"), "abcdef");
}

TEST_F(Pestana, OnlyLanguageLocationAndAprsAskForARestart) {
    // Each change is made on its own, so a restart notice can be put down to that one setting.
    const struct {
        const char* caso;
        std::function<void(SettingsTab&)> cambio;
        bool reinicio;
    } casos[] = {
        {"beep", [](SettingsTab& t) { t.findChild<QCheckBox*>("beep")->setChecked(true); }, false},
        {"callsign and TOT",
         [](SettingsTab& t) {
             t.findChild<QLineEdit*>("my_call")->setText("LU1ABC");
             t.findChild<QComboBox*>("tot")->setCurrentText("60");
         },
         false},
        {"language",
         [](SettingsTab& t) { t.findChild<QComboBox*>("language")->setCurrentText("English"); },
         true},
        {"location",
         [](SettingsTab& t) {
             t.findChild<QComboBox*>("location")->setCurrentText("International");
         },
         true},
        {"APRS on",
         [](SettingsTab& t) {
             t.findChild<QCheckBox*>("aprs")->setChecked(true);
             // Only the host is filled in; the port and coordinates the tab opened with have to
             // satisfy the length check for this save to go through.
             t.findChild<QLineEdit*>("aprs_host")->setText("rotate.aprs2.net");
         },
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Opening again also starts the records afresh: `aplicados` is expected to be 1 in each
        // round, not to add up. The language is written out so that choosing English is a real
        // change.
        abrir(QStringLiteral("[DEFAULTS]\nlanguage = Spanish\n"));
        c.cambio(*tab);
        EXPECT_TRUE(guardar().empty());
        EXPECT_EQ(aplicados, 1);
        if (c.reinicio) {
            // The notice is a red toast, not a message box, and the settings have been applied by
            // then all the same.
            EXPECT_EQ(toasts,
                      (std::vector<std::pair<QString, QString>>{{L.POPUP_SETTING_RESET, "red"}}));
        } else {
            EXPECT_TRUE(toasts.empty());
        }
    }
}

TEST_F(Pestana, SerialPortsAreSavedOnlyWithASerialMode) {
    const QStringList puertos{"/dev/ttyS0", "/dev/ttyUSB0"};
    // `guardado` goes into the file, `mostrado` is what the combos show and `escrito` what the
    // save leaves. In the Manual row the port `/dev/ttyUSB0` is still shown, yet saving replaces
    // it with an empty value.
    const struct {
        const char* caso;
        QString guardado;
        QString modo;
        QString mostrado;
        QString escrito;
    } casos[] = {
        {"saved port present", "/dev/ttyUSB0", "Serial CTS", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"saved port missing: the first is shown and saved", "/dev/ttyUSB9", "Serial CD",
         "/dev/ttyS0", "/dev/ttyS0"},
        {"manual mode writes no port", "/dev/ttyUSB0", "Manual", "/dev/ttyUSB0", ""},
        {"VOX writes no port", "/dev/ttyUSB0", "VOX", "/dev/ttyUSB0", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The transmit list has neither the CTS and CD modes nor VOX, so each receive mode is
        // paired with a transmit mode that is serial when it is. Both sections can then share the
        // same expected port.
        const QString tx_modo = c.modo == "Serial CTS"  ? "Serial DTR"
                                : c.modo == "Serial CD" ? "Serial RTS"
                                                        : "Manual";
        // `%2` appears twice: both sections get the same saved port.
        abrir(QStringLiteral("[RXCTRL]\nrxCtrl = %1\nportcom = %2\n"
                             "[TXCTRL]\ntxCtrl = %3\nportcom = %2\n")
                  .arg(c.modo, c.guardado, tx_modo),
              puertos);
        EXPECT_EQ(campo<QComboBox>("rx_port")->currentText(), c.mostrado);
        EXPECT_EQ(campo<QComboBox>("tx_port")->currentText(), c.mostrado);
        EXPECT_TRUE(guardar().empty());
        EXPECT_EQ(en_archivo("RXCTRL", "portcom"), c.escrito);
        EXPECT_EQ(en_archivo("TXCTRL", "portcom"), c.escrito);
    }
}

TEST_F(Pestana, ModesEnableOnlyTheFieldsTheyUse) {
    abrir({}, {"/dev/ttyS0"});
    // The rows run in sequence on the same tab. Manual comes back at the end to check that leaving
    // a serial mode disables the port again, not just that it starts disabled.
    const struct {
        QString modo;
        bool vox;
        bool puerto;
    } rx[] = {{"Manual", false, false},    {"VOX", true, false},        {"Serial CD", false, true},
              {"Serial CTS", false, true}, {"Serial DSR", false, true}, {"Manual", false, false}};
    for (const auto& c : rx) {
        SCOPED_TRACE(c.modo.toStdString());
        campo<QComboBox>("rxctrl")->setCurrentText(c.modo);
        for (const char* n : {"vox_threshold", "vox_delay", "vox_return"})
            EXPECT_EQ(campo<QSpinBox>(n)->isEnabled(), c.vox) << n;
        EXPECT_EQ(campo<QComboBox>("rx_port")->isEnabled(), c.puerto);
    }
    // Manual sits between two serial modes, so the port must go from enabled to disabled and back.
    const std::pair<QString, bool> tx[] = {
        {"Serial RTS", true}, {"Manual", false}, {"Serial DTR", true}};
    for (const auto& [modo, puerto] : tx) {
        campo<QComboBox>("txctrl")->setCurrentText(modo);
        EXPECT_EQ(campo<QComboBox>("tx_port")->isEnabled(), puerto) << modo.toStdString();
    }
}

TEST_F(Pestana, ModesSavedInTheFileApplyAtOnce) {
    // No mode is changed after opening, so the enabled state has to come from loading the file.
    abrir(QStringLiteral("[RXCTRL]\nrxCtrl = VOX\n[TXCTRL]\ntxCtrl = Serial DTR\n"),
          {"/dev/ttyS0"});
    EXPECT_TRUE(campo<QSpinBox>("vox_delay")->isEnabled());
    EXPECT_FALSE(campo<QComboBox>("rx_port")->isEnabled());
    EXPECT_TRUE(campo<QComboBox>("tx_port")->isEnabled());
}

TEST_F(Pestana, ServerListSelectsTheConfiguredMaster) {
    abrir(QStringLiteral("[DEFAULTS]\nmaster = dos.example\n"));
    auto* master = campo<QComboBox>("master");
    // The combo stays empty until a server list arrives, although a master is configured.
    EXPECT_EQ(master->count(), 0);

    // Two servers share the configured address. Both are kept in the list and the last match is
    // the one selected: `dos.example` is at 0 and 2, so the index is 2.
    tab->set_servidores(
        {{"Dos A", "dos.example"}, {"Uno", "uno.example"}, {"Dos B", "dos.example"}});
    EXPECT_EQ(textos(master), (QStringList{"Dos A", "Uno", "Dos B"}));
    EXPECT_EQ(master->currentIndex(), 2);
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "master"), "dos.example");

    // The configured master is not offered: the first one is shown and saved.
    tab->set_servidores({{"Tres", "tres.example"}, {"Uno", "uno.example"}});
    EXPECT_EQ(master->currentText(), "Tres");
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "master"), "tres.example");

    // Nothing to choose from keeps the master.
    tab->set_servidores({});
    // With an empty list there is no current item, and the save must leave the stored address
    // alone instead of clearing it.
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "master"), "tres.example");
}

TEST_F(Pestana, DmrIdsFromAQuery) {
    abrir(QStringLiteral("[DEFAULTS]\ndmrID = 7221001\n"));
    auto* ids = campo<QComboBox>("dmrid");
    EXPECT_EQ(textos(ids), QStringList{"7221001"});

    // The answer replaces the list, and the saved 7221001 is not added to it.
    tab->set_dmr_ids({"7221002", "7221003"});
    EXPECT_EQ(textos(ids), (QStringList{"7221002", "7221003"}));
    ids->setCurrentIndex(1);
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "dmrID"), "7221003");

    // An empty answer leaves one blank item, which is saved as "0" and not as an empty value.
    tab->set_dmr_ids({});
    EXPECT_EQ(textos(ids), QStringList{""});
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "dmrID"), "0");
}

TEST_F(Pestana, AutoRoomListSelectsTheSavedRoom) {
    abrir(QStringLiteral("[AUTO]\nchkbox_auto = 1\nroom = SALA2\n"));
    auto* salas = campo<QComboBox>("auto_room");
    tab->set_salas_auto({"", "SALA1", "SALA2"});
    EXPECT_EQ(salas->currentText(), "SALA2");
    EXPECT_TRUE(campo<QCheckBox>("auto")->isChecked());
    EXPECT_TRUE(guardar().empty());
    EXPECT_EQ(en_archivo("AUTO", "room"), "SALA2");

    // SALA2 is no longer offered, so the selection falls to the empty room at index 0. " SALA3 "
    // has spaces to show that the room is trimmed when saved.
    tab->set_salas_auto({"", "SALA1", " SALA3 "});
    EXPECT_EQ(salas->currentIndex(), 0);
    // `auto` is still ticked, so saving with the empty room selected would be refused; a named one
    // is chosen first.
    salas->setCurrentIndex(2);
    guardar();
    EXPECT_EQ(cfg->get(&::Ajustes::auto_room), "SALA3");
}

TEST_F(Pestana, QueryAsksTheRegistryOnAWorkerWithTheTypedCallsign) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.43.1"));
    srv.ruta("/api/dmr/user/",
             prueba::Respuesta::json(R"({"count":2,"results":[{"id":7221001},{"id":7221002}]})"));
    // Set before the tab is opened, so that the query goes to the loopback server.
    prueba::poner("URL_RADIOID", srv.base());
    abrir();
    auto* call = campo<QLineEdit>("my_call");
    call->clear();
    QTest::keyClicks(call, QStringLiteral("lu1abc"));
    campo<QPushButton>("btn_query")->click();

    // The click only handed the query over.
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_TRUE(srv.peticiones().empty());
    Evento resultado;
    // The job runs on another thread, as the name of the test says. join() comes before
    // `resultado` is read, so the two threads need no lock for it.
    std::thread trabajador([&] { resultado = trabajos[0](); });
    trabajador.join();

    // std::get throws when the variant holds another type, so the type is asserted first.
    ASSERT_TRUE(std::holds_alternative<ev::dmr_ids>(resultado));
    const QStringList ids = std::get<ev::dmr_ids>(resultado).ids;
    EXPECT_EQ(ids, (QStringList{"7221001", "7221002"}));
    const auto peticiones = srv.peticiones();
    ASSERT_EQ(peticiones.size(), 1u);
    // Typed as "lu1abc": the query must use the upper-case text the field shows.
    EXPECT_EQ(peticiones[0].parametro("callsign"), "LU1ABC");

    // The job only returns its result; the test hands the IDs to the tab itself, and the first one
    // becomes current.
    tab->set_dmr_ids(ids);
    EXPECT_EQ(campo<QComboBox>("dmrid")->currentText(), "7221001");
}

TEST_F(Pestana, UpdateButtonWaitsForTheDownloadItStarted) {
    prueba::ServidorHttps srv(QStringLiteral("127.0.43.2"));
    // The body is CSV text, and the last check wants it back byte for byte in the saved file.
    srv.ruta("/static/user.csv", prueba::Respuesta::json("RADIO_ID,CALLSIGN\n7221001,LU1ABC\n"));
    prueba::poner("URL_USERS", srv.base());
    // Set before core::iniciar(), so that the download lands under the test's own directory, in
    // `DATABASE/user.csv`.
    prueba::poner("BASE_DIR", dir.path());
    core::iniciar("");
    abrir();
    tab->btn_ids->click();
    // Disabled on the click itself, before the job has run, so a second click cannot queue another
    // download.
    EXPECT_FALSE(tab->btn_ids->isEnabled());
    ASSERT_EQ(trabajos.size(), 1u);
    EXPECT_EQ(srv.contar("/static/user.csv"), 0);

    Evento resultado;
    std::thread trabajador([&] { resultado = trabajos[0](); });
    trabajador.join();
    ASSERT_TRUE(std::holds_alternative<ev::usuarios_actualizados>(resultado));
    EXPECT_TRUE(std::get<ev::usuarios_actualizados>(resultado).ok);
    QFile csv(dir.filePath("DATABASE/user.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "RADIO_ID,CALLSIGN\n7221001,LU1ABC\n");
    // Only the window's handler of the result enables it again.
    EXPECT_FALSE(tab->btn_ids->isEnabled());
}

TEST_F(Pestana, DevicesAreFoundByNameAndAnUnpluggedOneIsKept) {
    prueba::usar_dispositivos({"dravik_a", "dravik_b"});
    const QString b = dispositivo("dravik_b", false);
    ASSERT_FALSE(b.isEmpty());
    // A stale index for a device that is there, and a device that is not.
    abrir(QStringLiteral("[DEFAULTS]\nin_index = 77:dravik_c\nout_index = 99:dravik_b\n"));
    auto* entrada = campo<QComboBox>("in_index");
    auto* salida = campo<QComboBox>("out_index");
    // The file says "99:dravik_b" but the name alone decides, so the current string with its real
    // index is selected, and that is what gets saved.
    EXPECT_EQ(salida->currentData().toString(), b);
    EXPECT_EQ(salida->currentText(), b);
    EXPECT_EQ(textos(salida), audio::listar_dispositivos(false));
    ASSERT_GE(entrada->count(), 1);
    EXPECT_EQ(entrada->currentIndex(), 0);
    // The label carries the disconnected note while the item's data stays the bare "77:dravik_c".
    // The data is what is saved, so the note does not leak into the file.
    EXPECT_EQ(entrada->currentText(), "77:dravik_c (" + L.AUDIO_DESCONECTADO + ")");
    EXPECT_EQ(entrada->currentData().toString(), "77:dravik_c");
    // mid(1) skips the entry kept for the missing device; the rest must be the devices really
    // present.
    EXPECT_EQ(textos(entrada).mid(1), audio::listar_dispositivos(true));

    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "in_index"), "77:dravik_c");
    EXPECT_EQ(en_archivo("DEFAULTS", "out_index"), b);

    // Plugged in again: the next visit finds it under its new index.
    prueba::usar_dispositivos({"dravik_c", "dravik_a", "dravik_b"});
    tab->cargar_dispositivos();
    // The list is not refilled by the time cargar_dispositivos() returns, so the combos are read
    // only after reposo() reports success.
    ASSERT_TRUE(reposo());
    const QString c = dispositivo("dravik_c", true);
    ASSERT_FALSE(c.isEmpty());
    // Makes sure the index really changed, or the match could have been made on the whole string.
    EXPECT_NE(c, "77:dravik_c");
    EXPECT_EQ(entrada->currentData().toString(), c);
    EXPECT_EQ(textos(entrada), audio::listar_dispositivos(true));
    // The output keeps the operator's choice, not the saved setting.
    EXPECT_EQ(salida->currentData().toString(), dispositivo("dravik_b", false));
    guardar();
    EXPECT_EQ(en_archivo("DEFAULTS", "in_index"), c);
}

TEST_F(Pestana, EmptyDeviceSettingSelectsAndSavesTheFirstDevice) {
    prueba::usar_dispositivos({"dravik_a", "dravik_b"});
    abrir();
    for (const auto& [nombre, entrada, clave] :
         {std::tuple{"in_index", true, "in_index"}, std::tuple{"out_index", false, "out_index"}}) {
        SCOPED_TRACE(nombre);
        const QStringList lista = audio::listar_dispositivos(entrada);
        // first() must not be called on an empty list, so this has to stop the test.
        ASSERT_FALSE(lista.isEmpty());
        EXPECT_EQ(campo<QComboBox>(nombre)->currentData().toString(), lista.first());
        guardar();
        EXPECT_EQ(en_archivo("DEFAULTS", clave), lista.first());
    }
}

TEST_F(Pestana, ASaveThatCannotBeWrittenSaysSoInsteadOfAskingForARestart) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // `ruta` has to be set before abrir(). The folder exists while the tab opens and is removed
    // afterwards, so it is the write that fails.
    ruta = dir.filePath("sub/config.ini");
    abrir();
    ASSERT_TRUE(QDir(dir.filePath("sub")).removeRecursively());
    // A language change would normally ask for a restart, which is what makes the empty list of
    // toasts below meaningful.
    campo<QComboBox>("language")->setCurrentText("English");
    const auto cuadros = guardar();
    ASSERT_EQ(cuadros.size(), 1u);
    EXPECT_EQ(cuadros[0].titulo, "Error");
    // Says what could not be written, not just where.
    EXPECT_EQ(cuadros[0].texto, mensajes::ajustes_no_guardados(L, ruta));
    EXPECT_TRUE(cuadros[0].texto.contains(QLatin1String("settings file")));
    EXPECT_TRUE(toasts.empty());
    // In force for this run all the same.
    EXPECT_EQ(cfg->get(&::Ajustes::language), "English");
    EXPECT_EQ(aplicados, 1);
}

// Answers reads, then gives up on the first write and is gone for the run: the system's
// store when a write waits on a keyring prompt nobody answers.
class AlmacenQueCae final : public Credenciales {
public:
    std::optional<QString> leer(const QString&) override { return std::nullopt; }
    bool escribir(const QString&, const QString&) override {
        // Nothing sets this back, so after the first write disponible() answers false for good.
        caido_ = true;
        return false;
    }
    bool disponible() const override { return !caido_; }

private:
    bool caido_ = false;
};

TEST_F(Pestana, APasswordTheStoreRefusesIsToldAsNotStoredNotAsTheFile) {
    // Put in place before abrir(), so the store still counts as available when the tab opens and
    // the warning starts hidden.
    almacen = std::make_unique<AlmacenQueCae>();
    abrir();
    ASSERT_TRUE(tab->sin_almacen->isHidden());
    QTest::keyClicks(campo<QLineEdit>("pass_eqsl"), "secreto");
    const auto cuadros = guardar();
    // One box, and it is about the credentials: the settings file was written, so blaming the file
    // would mislead the operator.
    ASSERT_EQ(cuadros.size(), 1u);
    EXPECT_EQ(cuadros[0].texto, mensajes::credenciales_no_guardadas(L));
    // The file itself was written, without the password.
    EXPECT_TRUE(en_archivo("DEFAULTS", "language").has_value());
    EXPECT_FALSE(en_archivo("DEFAULTS", "passeQSL").has_value());
    // From now on the operator is told where the passwords are typed.
    EXPECT_FALSE(tab->sin_almacen->isHidden());
    // The refused password still holds in memory for this run.
    EXPECT_EQ(cfg->valores().pass_eqsl, "secreto");
}

TEST_F(Pestana, WithoutACredentialStoreThePasswordsSayTheyWillNotBeKept) {
    abrir();
    ASSERT_NE(tab->sin_almacen, nullptr);
    EXPECT_TRUE(tab->sin_almacen->isHidden());

    // The system's store, with no session bus to reach it.
    almacen_del_sistema = true;
    abrir();
    // On a machine where a real store answers there is nothing to warn about, so the test is
    // skipped, not failed.
    if (cfg->almacen_disponible()) GTEST_SKIP() << "a credential store answers on this machine";
    tab->avisar_almacen();  // as the window does when the tab is shown
    EXPECT_FALSE(tab->sin_almacen->isHidden());
    EXPECT_EQ(tab->sin_almacen->text(), mensajes::almacen_ausente(L));
    // Plain text, so that nothing in the message is taken for markup.
    EXPECT_EQ(tab->sin_almacen->textFormat(), Qt::PlainText);
}

TEST_F(Pestana, ReadOnFirstShowTheMissingStoreIsToldAtOnce) {
    // As the program runs: nothing asks the store until the tab shows. Without a session
    // bus it is known missing before anything is asked.
    almacen_del_sistema = true;
    credenciales_diferidas = true;
    abrir();
    // Showing the tab is the only trigger here: unlike the previous test, avisar_almacen() is not
    // called by hand. The check waits for reposo() because the work may end after show() returns.
    tab->show();
    ASSERT_TRUE(reposo());
    if (cfg->almacen_disponible()) GTEST_SKIP() << "a credential store answers on this machine";
    EXPECT_FALSE(tab->sin_almacen->isHidden());
}

}  // namespace
