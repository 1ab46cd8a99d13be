/*
 * Drives the main tab as the window would: room lists, who-is lists, heard stations and station
 * cards go in, and what the tab shows and asks for is checked. In place of the window's services
 * abrir() passes lambdas that record each request, so a test can tell a room change asked of the
 * station from a list merely refilled. The settings come from the base fixture's cfg, and a test
 * that depends on one sets it before opening the tab or before delivering a new room list. Several
 * tests depend on when a list was last drawn, so their repaints and the order around them are part
 * of the check.
 */
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

#include "core/logbook/logbook.h"
#include "core/servicios/lookup.h"
#include "lang/textos.h"
#include "ui/tabs/main/prueba_tabs.h"
#include "ui/tabs/main_tab.h"

namespace {

using prueba::salas_ejemplo;

const QString TODOS = QStringLiteral("ALL");

QStringList textos(const QComboBox* combo) {
    QStringList r;
    for (int i = 0; i < combo->count(); ++i) r << combo->itemText(i);
    return r;
}

QStringList fila(const QTreeWidget* t, int i) {
    QStringList r;
    for (int c = 0; c < t->columnCount(); ++c) r << t->topLevelItem(i)->text(c);
    return r;
}

// Rows from top to bottom as the tree holds them, so a comparison checks the order as well as the
// texts.
QList<QStringList> filas(const QTreeWidget* t) {
    QList<QStringList> r;
    for (int i = 0; i < t->topLevelItemCount(); ++i) r << fila(t, i);
    return r;
}

class MainTabTest : public prueba::ConConfig {
protected:
    // cambios, urls and al_libro grow with each request, so they also show repeats and order;
    // paises_monitor and salas_auto keep only the last list handed over.
    void abrir() {
        MainTab::Servicios s;
        s.cambiar_sala = [this](const QString& sala) { cambios.push_back(sala); };
        s.abrir_url = [this](const QString& url) { urls.push_back(url); };
        s.agregar_al_libro = [this](const QString& c) { al_libro.push_back(c); };
        s.set_paises = [this](const QStringList& p) { paises_monitor = p; };
        s.set_salas_auto = [this](const QStringList& p) { salas_auto = p; };
        tab = std::make_unique<MainTab>(*cfg, L, std::move(s));
        tab->resize(900, 600);
        tab->show();
    }
    // The operator chooses an entry of a list.
    static void elegir(QComboBox* combo, const QString& texto) {
        const int i = combo->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        combo->setCurrentIndex(i);
        // Qt emits activated for choices made by the user and not for setCurrentIndex. The tests
        // rely on that difference: an entry set by the program must not move the station.
        emit combo->activated(i);
    }
    static QList<bool> habilitadas(const QMenu* menu) {
        QList<bool> r;
        for (QAction* a : menu->actions()) r << a->isEnabled();
        return r;
    }
    // Bookmarks are stored per master, and the base fixture gives each test a master of its own,
    // so none are left over from another test.
    QStringList favoritos() { return logbook::favoritos(cfg->get(&Ajustes::master)).valor(); }

    const lang::Textos& L = lang::english;
    // Destroyed before cfg, which belongs to the base class and on which the tab is built.
    std::unique_ptr<MainTab> tab;
    QStringList cambios, urls, al_libro, paises_monitor, salas_auto;
};

TEST_F(MainTabTest, RoomListArrivalShowsAllRoomsAndPreselectsTheAutomaticRoom) {
    struct Caso {
        QString auto_room;
        QString actual;
    };
    // An automatic room that is listed is preselected; one that is not, or none at all, falls back
    // to the first room in order, ALPHA.
    for (const Caso& c : {Caso{QStringLiteral("URU"), QStringLiteral("URU")},
                          Caso{QStringLiteral("NOWHERE"), QStringLiteral("ALPHA")},
                          Caso{QString(), QStringLiteral("ALPHA")}}) {
        SCOPED_TRACE(c.auto_room.toStdString());
        cfg->set(&Ajustes::auto_room, c.auto_room);
        abrir();
        tab->ev_salas({salas_ejemplo()});
        // The room " uru " is listed as URU, and the room marked local comes under DRAVIK instead
        // of a country. The monitor gets neither that entry nor BOOKMARKS, and the automatic rooms
        // start with an empty choice.
        EXPECT_EQ(textos(tab->combo_pais),
                  (QStringList{"ALL", "ARGENTINA", "BOOKMARKS", "DRAVIK", "URUGUAY"}));
        EXPECT_EQ(tab->combo_pais->currentText(), TODOS);
        EXPECT_EQ(textos(tab->combo_sala), (QStringList{"ALPHA", "ARG1", "DRAVIK1", "URU"}));
        EXPECT_EQ(tab->sala(), c.actual);
        EXPECT_EQ(paises_monitor, (QStringList{"ALL", "ARGENTINA", "URUGUAY"}));
        EXPECT_EQ(salas_auto, (QStringList{"", "ALPHA", "ARG1", "DRAVIK1", "URU"}));
        // Lists filled by the program move the station nowhere.
        EXPECT_TRUE(cambios.isEmpty());
    }
}

// An empty delivery replaces the list before it instead of being ignored. The automatic rooms
// still keep their empty choice, so that "none" can be picked.
TEST_F(MainTabTest, EmptyRoomListLeavesBothListsEmpty) {
    abrir();
    tab->ev_salas({salas_ejemplo()});
    tab->ev_salas({{}});
    EXPECT_EQ(tab->combo_pais->count(), 0);
    EXPECT_EQ(tab->combo_sala->count(), 0);
    EXPECT_EQ(tab->sala(), QString());
    EXPECT_TRUE(paises_monitor.isEmpty());
    EXPECT_EQ(salas_auto, QStringList{QString()});
}

TEST_F(MainTabTest, ChoosingACountryRefillsRoomsAndMovesToItsFirstRoom) {
    abrir();
    tab->ev_salas({salas_ejemplo()});
    elegir(tab->combo_pais, QStringLiteral("ARGENTINA"));
    EXPECT_EQ(textos(tab->combo_sala), (QStringList{"ALPHA", "ARG1"}));
    elegir(tab->combo_pais, QStringLiteral("DRAVIK"));
    EXPECT_EQ(textos(tab->combo_sala), QStringList{"DRAVIK1"});
    elegir(tab->combo_sala, QStringLiteral("DRAVIK1"));
    // A country moves the station to its first room: ALPHA, then DRAVIK1. Choosing DRAVIK1 again,
    // though it is already current, is reported as a third change.
    EXPECT_EQ(cambios, (QStringList{"ALPHA", "DRAVIK1", "DRAVIK1"}));

    // No bookmarks: an empty list and no room change.
    elegir(tab->combo_pais, QStringLiteral("BOOKMARKS"));
    EXPECT_EQ(tab->combo_sala->count(), 0);
    EXPECT_EQ(cambios.size(), 3);
}

// DEVTEST is added for one callsign, even under BOOKMARKS where nothing is stored, and it offers
// no bookmark menu.
TEST_F(MainTabTest, TestRoomOnlyForItsCallsignAndNeverBookmarked) {
    cfg->set(&Ajustes::my_call, QStringLiteral("QX9ZUL"));
    abrir();
    tab->ev_salas({salas_ejemplo()});
    for (const QString& pais : {QStringLiteral("URUGUAY"), QStringLiteral("BOOKMARKS")}) {
        elegir(tab->combo_pais, pais);
        EXPECT_TRUE(textos(tab->combo_sala).contains(QStringLiteral("DEVTEST")));
    }
    tab->seleccionar_sala(QStringLiteral("DEVTEST"));
    ASSERT_EQ(tab->sala(), QStringLiteral("DEVTEST"));
    EXPECT_EQ(tab->crear_menu_favoritos(), nullptr);

    cfg->set(&Ajustes::my_call, QStringLiteral("QX7RA"));
    // The tab is the same one; the rooms are worked out again from the callsign when a list
    // arrives.
    tab->ev_salas({salas_ejemplo()});
    EXPECT_FALSE(textos(tab->combo_sala).contains(QStringLiteral("DEVTEST")));
}

TEST_F(MainTabTest, BookmarksAreAddedUnderAnyCountryAndRemovedUnderTheBookmarksEntry) {
    abrir();
    tab->ev_salas({salas_ejemplo()});
    tab->seleccionar_sala(QStringLiteral("URU"));
    auto menu = tab->crear_menu_favoritos();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Agregar a Favoritos"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Eliminar de Favoritos"));
    // The first flag is for adding, the second for removing. Outside the BOOKMARKS entry only
    // adding is possible, whether or not the room is a bookmark already.
    EXPECT_EQ(habilitadas(menu.get()), (QList<bool>{true, false}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(favoritos(), QStringList{"URU"});

    elegir(tab->combo_pais, QStringLiteral("ARGENTINA"));
    menu = tab->crear_menu_favoritos();
    EXPECT_EQ(habilitadas(menu.get()), (QList<bool>{true, false}));
    // Choosing ARGENTINA made its first room current, so this bookmarks ALPHA.
    menu->actions()[0]->trigger();

    elegir(tab->combo_pais, QStringLiteral("BOOKMARKS"));
    EXPECT_EQ(textos(tab->combo_sala), (QStringList{"ALPHA", "URU"}));
    menu = tab->crear_menu_favoritos();
    EXPECT_EQ(habilitadas(menu.get()), (QList<bool>{false, true}));
    // Removes ALPHA, the first bookmark and therefore the current room. The list must lose it at
    // once, without the country being chosen again.
    menu->actions()[1]->trigger();
    EXPECT_EQ(textos(tab->combo_sala), QStringList{"URU"});
    EXPECT_EQ(favoritos(), QStringList{"URU"});

    // A bookmark the master no longer lists is not offered.
    tab->ev_salas({{{QStringLiteral("ALPHA"), QStringLiteral("argentina"), QString()}}});
    // URU is still stored but is not in the new list, and ALPHA is listed but no longer a
    // bookmark. That leaves no current room, and so no menu.
    elegir(tab->combo_pais, QStringLiteral("BOOKMARKS"));
    EXPECT_EQ(tab->combo_sala->count(), 0);
    EXPECT_EQ(tab->crear_menu_favoritos(), nullptr);
}

// seleccionar_sala() goes back to ALL, because the room may not belong to the country in view; a
// name that is not listed ends on the first room. Neither call asks for a room change: the single
// URU recorded comes from choosing the country.
TEST_F(MainTabTest, SelectingARoomShowsItUnderAll) {
    abrir();
    tab->ev_salas({salas_ejemplo()});
    elegir(tab->combo_pais, QStringLiteral("URUGUAY"));
    tab->seleccionar_sala(QStringLiteral("ARG1"));
    EXPECT_EQ(tab->combo_pais->currentText(), TODOS);
    EXPECT_EQ(tab->sala(), QStringLiteral("ARG1"));
    tab->seleccionar_sala(QStringLiteral("NOWHERE"));
    EXPECT_EQ(tab->sala(), QStringLiteral("ALPHA"));
    EXPECT_EQ(cambios, QStringList{"URU"});
}

// The start is shown in local time: 01:01:01 UTC less three hours is 22:01:01 of the day before.
// The duration drops fractions, so 125.9 s is 02:05; its minutes do not turn into hours, so 4503 s
// is 75:03; and an end before the start counts as zero.
TEST(FilaEscuchado, TimeAndDuration) {
    // The suite runs three hours west of UTC.
    const double inicio = 3661;  // 01:01:01 UTC
    struct Caso {
        double segundos;
        QString duracion;
    };
    for (const Caso& c : {Caso{125, "02:05"}, Caso{125.9, "02:05"}, Caso{0, "00:00"},
                          Caso{75 * 60 + 3, "75:03"}, Caso{-5, "00:00"}}) {
        SCOPED_TRACE(c.segundos);
        EXPECT_EQ(fila_escuchado(QStringLiteral("LU1ABC"), QStringLiteral("Ana"), inicio,
                                 inicio + c.segundos),
                  (QStringList{"22:01:01", "LU1ABC", "Ana", c.duracion}));
    }
}

TEST_F(MainTabTest, HeardListPutsTheNewestOnTopAndClears) {
    abrir();
    const double ahora = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The duration runs from this start to the present and is cut to whole seconds. The extra 0.2
    // s keeps rounding from turning 60:00 into 59:59 and leaves about 0.8 s for the test to get
    // here.
    tab->agregar_log(QStringLiteral("LU1AAA"), QStringLiteral("Ana"), ahora - 3600.2);
    tab->agregar_log(QStringLiteral("LU2BBB"), QStringLiteral("Unknown"), ahora - 125.2);
    ASSERT_EQ(tab->log->topLevelItemCount(), 2);
    // The first column is left out, as it holds a clock time that depends on when the test runs.
    EXPECT_EQ(fila(tab->log, 0).mid(1), (QStringList{"LU2BBB", "Unknown", "02:05"}));
    EXPECT_EQ(fila(tab->log, 1).mid(1), (QStringList{"LU1AAA", "Ana", "60:00"}));

    // The clear button sits over the right end of the header.
    QHeaderView* cabecera = tab->log->header();
    // A square 4 pixels lower than the header, placed 3 pixels from its top and right edges.
    // QRect::right() is the last pixel inside, hence the + 1: with right() at 400 and a side of 20
    // the button starts at 401 - 20 - 3 = 378.
    const int lado = cabecera->sizeHint().height() - 4;
    EXPECT_EQ(tab->btn_limpiar->size(), QSize(lado, lado));
    EXPECT_EQ(tab->btn_limpiar->pos(),
              tab->log->mapTo(tab.get(), QPoint(cabecera->geometry().right() + 1 - lado - 3, 3)));
    QTest::mouseClick(tab->btn_limpiar, Qt::LeftButton);
    EXPECT_EQ(tab->log->topLevelItemCount(), 0);
}

// No title of the heard list runs under its clear button, in any language, at any width,
// with the list's scroll bar or without; and the last title is whole where there is room.
TEST_F(MainTabTest, HeardListTitlesStayClearOfTheClearButton) {
    for (const lang::Textos* t : {&lang::english, &lang::spanish, &lang::portugues}) {
        MainTab pestana(*cfg, *t, {});
        // 60 rows are meant to overflow the list at this height and bring up its scroll bar, which
        // takes width from the header. The rows stay in for the widths that follow.
        for (const int filas_puestas : {0, 60}) {
            for (int i = 0; i < filas_puestas; ++i)
                pestana.agregar_log(QStringLiteral("LU1AAA"), QStringLiteral("Ana"), 0);
            for (const int ancho : {300, 560, 900, 1600}) {
                SCOPED_TRACE(t->STRING_DURATION.toStdString() + " " + std::to_string(ancho) + " " +
                             std::to_string(filas_puestas));
                pestana.resize(ancho, 600);
                pestana.show();
                // Resizing only asks for a new layout; the positions below are right once pending
                // events have run.
                QCoreApplication::processEvents();
                QHeaderView* h = pestana.log->header();
                const QRect boton(pestana.btn_limpiar->mapTo(&pestana, QPoint(0, 0)),
                                  pestana.btn_limpiar->size());
                const QRect cabecera(h->mapTo(&pestana, QPoint(0, 0)), h->size());
                EXPECT_TRUE(cabecera.contains(boton.center())) << "the button left the header";
                // The part of the header where titles are drawn. A section may reach beyond it, so
                // each one is cut to this area before it is compared with the button.
                const QRect vista(h->viewport()->mapTo(&pestana, QPoint(0, 0)),
                                  h->viewport()->size());
                QRect ultima;
                for (int s = 0; s < h->count(); ++s) {
                    const QRect seccion(
                        h->mapTo(&pestana, QPoint(h->sectionViewportPosition(s), 0)),
                        QSize(h->sectionSize(s), h->height()));
                    // After the loop this holds the last section, the duration column, whose
                    // visible width is checked below.
                    ultima = seccion.intersected(vista);
                    EXPECT_FALSE(ultima.intersects(boton)) << "title " << s << " runs under it";
                }
                // The list keeps room for the whole last title, however narrow the tab, and
                // its columns as they start fit without scrolling.
                EXPECT_GE(ultima.width(), h->fontMetrics().horizontalAdvance(t->STRING_DURATION));
                EXPECT_EQ(pestana.log->horizontalScrollBar()->maximum(), 0);
            }
        }
    }
}

TEST_F(MainTabTest, HeardListMenuOnlyForCallsigns) {
    abrir();
    for (const char* c : {"LU1AAA", "", "7220001"})
        tab->agregar_log(QString::fromLatin1(c), QStringLiteral("x"), 0);
    // The menu takes a point in the list's viewport; the middle of a row's rectangle is what a
    // right click on it would give.
    auto en_fila = [this](int i) {
        return tab->log->visualItemRect(tab->log->topLevelItem(i)).center();
    };
    // New rows go on top, so the three come out in reverse: the digits in row 0, the empty name in
    // row 1 and LU1AAA in row 2.
    EXPECT_EQ(tab->crear_menu_log(en_fila(0)), nullptr);  // digits
    EXPECT_EQ(tab->crear_menu_log(en_fila(1)), nullptr);  // empty
    EXPECT_EQ(tab->crear_menu_log(QPoint(5, tab->log->viewport()->height() - 2)), nullptr);

    auto menu = tab->crear_menu_log(en_fila(2));
    ASSERT_NE(menu, nullptr);
    QStringList etiquetas;
    for (QAction* a : menu->actions()) etiquetas << a->text();
    EXPECT_EQ(etiquetas, (QStringList{"QRZ", "aprs.fi", "Brandmeister", "Add to Logbook"}));
    // Triggers all four entries in turn: three open a page, in the order of the menu, and the last
    // adds the station to the logbook.
    for (QAction* a : menu->actions()) a->trigger();
    EXPECT_EQ(urls,
              (QStringList{"https://www.qrz.com/lookup/LU1AAA", "https://aprs.fi/#!call=a%2FLU1AAA",
                           "https://brandmeister.network/index.php?page=profile&call=LU1AAA"}));
    EXPECT_EQ(al_libro, QStringList{"LU1AAA"});
}

// Between a change of the rows and the next paint, the list on screen and the rows in memory
// differ. The menu must follow what is on screen, or it would act on a station the operator did
// not point at.
TEST_F(MainTabTest, HeardListMenuActsOnTheRowAsDrawn) {
    abrir();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    tab->agregar_log(QStringLiteral("LU9ALA"), QStringLiteral("x"), 0);
    // repaint() draws at once, where update() would wait for the event loop, so from here on
    // LU9ALA counts as the row drawn at the top.
    tab->log->viewport()->repaint();
    const QPoint donde = tab->log->visualItemRect(tab->log->topLevelItem(0)).center();
    // Gives the callsign the menu at p would add to the logbook, its last entry, or an empty
    // string where there is no menu. The record is cleared first so that an earlier call cannot
    // answer for this one.
    auto al_libro_desde = [this](const QPoint& p) {
        auto menu = tab->crear_menu_log(p);
        if (!menu) return QString();
        al_libro.clear();
        menu->actions().back()->trigger();
        return al_libro.value(0);
    };

    // A new over pushes the row down before the list is drawn again: the pointer is still
    // on LU9ALA as the operator sees it, and so is the menu, wherever it lands.
    tab->agregar_log(QStringLiteral("LU1SIM"), QStringLiteral("y"), 0);
    // Qt already finds the new row at this point, so looking the item up by position alone would
    // give the wrong station.
    EXPECT_EQ(tab->log->itemAt(donde)->text(1), "LU1SIM");
    EXPECT_EQ(al_libro_desde(donde), "LU9ALA");

    // Once drawn, the row there is the new one.
    tab->log->viewport()->repaint();
    EXPECT_EQ(al_libro_desde(donde), "LU1SIM");
    const QPoint abajo = tab->log->visualItemRect(tab->log->topLevelItem(1)).center();
    EXPECT_EQ(al_libro_desde(abajo), "LU9ALA");

    // Below the last row drawn: no menu.
    EXPECT_EQ(al_libro_desde(QPoint(5, tab->log->viewport()->height() - 2)), QString());
}

// A double click on the online list opens the station the operator saw there, though a
// who-is delivery rebuilt the list before it was drawn again.
TEST_F(MainTabTest, OnlineListDoubleClickActsOnTheRowAsDrawn) {
    abrir();
    // Makes ALPHA, the first room, the current one. Both stations below are in it; the list leaves
    // out those of other rooms.
    tab->cargar_salas(salas_ejemplo());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
    auto w = [](const char* call, const char* hora) {
        return Whois{QString::fromLatin1(call), QStringLiteral("ALPHA"), QStringLiteral("WINDOWS"),
                     QString::fromLatin1(hora), QStringLiteral("1.2")};
    };
    const Whois viejo = w("LU1OLD", "Mon, 01 Jan 2024 10:00:00 +0000");
    const Whois nuevo = w("LU2NEW", "Mon, 01 Jan 2024 11:00:00 +0000");
    tab->actualizar_online(std::vector<Whois>{viejo});
    tab->online->viewport()->repaint();
    const QPoint donde = tab->online->visualItemRect(tab->online->topLevelItem(0)).center();
    // LU2NEW is an hour later and so takes the top row, pushing LU1OLD down. Nothing has been
    // painted since, so the operator still sees LU1OLD there.
    tab->actualizar_online(std::vector<Whois>{viejo, nuevo});
    ASSERT_EQ(tab->online->itemAt(donde)->text(0), "LU2NEW");
    QTest::mouseDClick(tab->online->viewport(), Qt::LeftButton, {}, donde);
    EXPECT_EQ(urls, QStringList{"https://www.qrz.com/lookup/LU1OLD"});

    tab->online->viewport()->repaint();
    QTest::mouseDClick(tab->online->viewport(), Qt::LeftButton, {}, donde);
    EXPECT_EQ(urls.value(1), "https://www.qrz.com/lookup/LU2NEW");
    EXPECT_EQ(urls.size(), 2);
}

// A screen reader reads the photo and the flag while they show a station's; an empty
// picture, and the placeholder of a station without a photo, are left out of its tree.
TEST_F(MainTabTest, PicturesThatTellNothingAreLeftOutOfTheReadersTree) {
    abrir();
    // True if assistive technology would find w as a visible picture; a widget with another role,
    // or one marked invisible, does not count.
    auto leida = [](QWidget* w) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        return i && i->role() == QAccessible::Graphic && !i->state().invisible;
    };
    EXPECT_FALSE(leida(tab->foto));
    EXPECT_FALSE(leida(tab->bandera));

    const QString foto = dir.filePath(QStringLiteral("foto.png"));
    ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB32).save(foto));
    tab->mostrar_estacion(QStringLiteral("LU1AAA"), foto, foto, std::nullopt);
    EXPECT_TRUE(leida(tab->foto));
    EXPECT_TRUE(leida(tab->bandera));

    // Without this file the photo would stay empty and be left out for that reason, and the
    // placeholder itself would go untested.
    ASSERT_TRUE(QFile::exists(lookup::FOTO_NO_QRZ()));
    tab->mostrar_estacion(QStringLiteral("LU2BBB"), lookup::FOTO_NO_QRZ(), QString(), std::nullopt);
    ASSERT_FALSE(tab->foto->pixmap().isNull());
    EXPECT_FALSE(leida(tab->foto));
    EXPECT_FALSE(leida(tab->bandera));
}

TEST_F(MainTabTest, StationCardWithAndWithoutRecord) {
    abrir();
    // A click on the photo before any station was shown opens nothing.
    QTest::mouseClick(tab->foto, Qt::LeftButton);
    EXPECT_TRUE(urls.isEmpty());

    // One image serves as photo and as flag. Its 100 by 100 pixels let the checks tell a loaded
    // picture from an empty one and show that it is not scaled.
    const QString foto = dir.filePath(QStringLiteral("foto.png"));
    ASSERT_TRUE(QImage(100, 100, QImage::Format_RGB32).save(foto));
    tab->mostrar_estacion(QStringLiteral("LU1AAA"), foto, dir.filePath(QStringLiteral("no.png")),
                          RegistroDmr{QStringLiteral("7220001"), QStringLiteral("Ana"),
                                      QStringLiteral("Calle 1"), QStringLiteral("Ana Perez")});
    EXPECT_EQ(tab->foto->pixmap().size(), QSize(100, 100));
    EXPECT_TRUE(tab->bandera->pixmap().isNull());
    EXPECT_EQ(tab->call->text(), QStringLiteral("LU1AAA"));
    EXPECT_EQ(tab->dmrid->text(), QStringLiteral("7220001"));
    EXPECT_EQ(tab->nombre->text(), QStringLiteral("Ana"));
    EXPECT_EQ(tab->calle->text(), QStringLiteral("Calle 1"));

    // Replaces the whole card: the old photo goes, and without a record the id and name say so
    // while the street is left blank. Nothing of LU1AAA may remain next to the new callsign.
    tab->mostrar_estacion(QStringLiteral("LU2BBB"), QString(), foto, std::nullopt);
    EXPECT_TRUE(tab->foto->pixmap().isNull());
    EXPECT_EQ(tab->bandera->pixmap().size(), QSize(100, 100));
    EXPECT_EQ(tab->dmrid->text(), L.NO_ID_CALL);
    EXPECT_EQ(tab->nombre->text(), L.NO_ID_CALL);
    EXPECT_EQ(tab->calle->text(), QString());

    QTest::mouseClick(tab->foto, Qt::RightButton);
    EXPECT_TRUE(urls.isEmpty());
    QTest::mouseClick(tab->foto, Qt::LeftButton);
    // The callsign and the photo do different things: a click on the callsign adds the station to
    // the logbook, one on the photo opens its page.
    QTest::mouseClick(tab->call, Qt::LeftButton);
    EXPECT_EQ(urls, QStringList{"https://www.qrz.com/lookup/LU2BBB"});
    EXPECT_EQ(al_libro, QStringList{"LU2BBB"});
}

TEST_F(MainTabTest, OnlineListKeepsStationsOfTheRoomNewestFirst) {
    abrir();
    tab->ev_salas({salas_ejemplo()});
    tab->seleccionar_sala(QStringLiteral("ARG1"));
    auto w = [](const char* call, const char* room, const char* device, const char* hora,
                const char* version = "1.2") {
        return Whois{QString::fromLatin1(call), QString::fromLatin1(room),
                     QString::fromLatin1(device), QString::fromLatin1(hora),
                     QString::fromLatin1(version)};
    };
    // Three stations are to be left out: LINUX for its device, LOWER because the room name is
    // compared with its case, and ELSE for being in another room.
    const std::vector<Whois> lista = {
        w("BAD", "ARG1", "WINDOWS", "yesterday", ""),
        w("OLD", "ARG1", "ANDROID", "Mon, 01 Jan 2024 10:00:00 +0000"),
        w("EAST", "ARG1", "WINDOWS", "Mon, 01 Jan 2024 14:30:00 +0300"),  // 11:30 UTC
        w("NOZONE", "ARG1", "WINDOWS", "Mon, 01 Jan 2024 11:00:00"),
        w("TWIN", "ARG1", "ANDROID", "Mon, 01 Jan 2024 10:00:00 +0000"),
        w("LINUX", "ARG1", "LINUX", "Mon, 01 Jan 2024 12:00:00 +0000"),
        w("LOWER", "arg1", "WINDOWS", "Mon, 01 Jan 2024 12:00:00 +0000"),
        w("ELSE", "URU", "WINDOWS", "Mon, 01 Jan 2024 12:00:00 +0000"),
        w("MISSING", "ARG1", "WINDOWS", ""),
        w("GMT", "ARG1", "ANDROID", "Tue, 01 Jan 2024 10:30:00 GMT (wrong weekday)"),
    };
    tab->ev_online({lista});
    // Sorted by the moment in UTC but shown in the time as sent: EAST's 14:30 at +0300 is 11:30
    // UTC, ahead of NOZONE at 11:00. A time without a zone counts as UTC; read as local it would
    // be 14:00 UTC and come first. OLD and TWIN tie and keep the order of arrival, and so do BAD
    // and MISSING, which have no readable time and go last.
    EXPECT_EQ(filas(tab->online), (QList<QStringList>{
                                      {"EAST", "1.2", "01/01 14:30"},
                                      {"NOZONE", "1.2", "01/01 11:00"},
                                      {"GMT", "1.2", "01/01 10:30"},
                                      {"OLD", "1.2", "01/01 10:00"},
                                      {"TWIN", "1.2", "01/01 10:00"},
                                      {"BAD", "", ""},
                                      {"MISSING", "1.2", ""},
                                  }));
    // Emits the signal directly, so this covers the page that opens and not the mouse handling,
    // which has a test of its own.
    tab->online->itemDoubleClicked(tab->online->topLevelItem(0), 0);
    EXPECT_EQ(urls, QStringList{"https://www.qrz.com/lookup/EAST"});

    // A failed fetch empties the list.
    tab->ev_online({std::nullopt});
    EXPECT_EQ(tab->online->topLevelItemCount(), 0);
}

TEST_F(MainTabTest, ColumnWidthsComeFromTheSettings) {
    // Widths are stored under a list's object name, so renaming a list would lose them. They are
    // set before abrir(), because the tab applies them as it is built. With two widths given, the
    // third column keeps its own 150, and the online list, not mentioned here, keeps its 110 and
    // 130.
    cfg->set(&Ajustes::columnas, QMap<QString, QList<int>>{{"escuchados", {120, 90}}});
    abrir();
    EXPECT_EQ(tab->log->objectName(), QStringLiteral("escuchados"));
    EXPECT_EQ(tab->online->objectName(), QStringLiteral("online"));
    EXPECT_EQ(tab->log->columnWidth(0), 120);
    EXPECT_EQ(tab->log->columnWidth(1), 90);
    EXPECT_EQ(tab->log->columnWidth(2), 150);
    EXPECT_EQ(tab->online->columnWidth(0), 110);
    EXPECT_EQ(tab->online->columnWidth(1), 130);
}

TEST_F(MainTabTest, ButtonsShowTheWindowsStates) {
    int conectar = 0, rec = 0, scan = 0, dialogo = 0;
    MainTab::Servicios s;
    s.btn_conectar = [&] { ++conectar; };
    s.btn_rec = [&] { ++rec; };
    s.btn_scan = [&] { ++scan; };
    s.dialogo_scan = [&] { ++dialogo; };
    // Built here instead of by abrir(), because this test needs the button services, which abrir()
    // leaves unset.
    MainTab t(*cfg, L, s);
    QTest::mouseClick(t.btn_conectar, Qt::LeftButton);
    QTest::mouseClick(t.btn_rec, Qt::LeftButton);
    QTest::mouseClick(t.btn_scan, Qt::LeftButton);
    auto menu = t.crear_menu_scan();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), L.TXT_SCAN);
    menu->actions()[0]->trigger();
    // One each: the scan button does not also open the scan dialog, which is reached through the
    // menu.
    EXPECT_EQ((std::array{conectar, rec, scan, dialogo}), (std::array{1, 1, 1, 1}));

    t.mostrar_conexion(true);
    EXPECT_EQ(t.btn_conectar->text(), L.BTN_DISCONNECT);
    // The state is kept in this dynamic property next to the text, so both have to change
    // together; the record and scan buttons are checked by the property alone.
    EXPECT_TRUE(t.btn_conectar->property("activo").toBool());
    t.mostrar_reconectando();
    EXPECT_EQ(t.btn_conectar->text(), QStringLiteral("Reconectando ..."));
    t.mostrar_conexion(false);
    EXPECT_EQ(t.btn_conectar->text(), L.BTN_CONNECT);
    EXPECT_FALSE(t.btn_conectar->property("activo").toBool());
    t.mostrar_rec(true);
    t.mostrar_scan(true);
    EXPECT_TRUE(t.btn_rec->property("activo").toBool());
    EXPECT_TRUE(t.btn_scan->property("activo").toBool());
}

}  // namespace
