#pragma once
// What each row of a tree list showed, and where, as last drawn. New data moves rows as
// soon as it arrives, but the operator sees them move only at the next repaint: a click
// in between points at what was drawn there, and a menu or a double click acts on that row.
#include <QObject>
#include <QRect>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTreeWidget;

class FilasVistas : public QObject {
public:
    // Watches `lista`'s drawing for as long as the list lives.
    explicit FilasVistas(QTreeWidget* lista);

    // The texts of the row drawn at `pos` (viewport coordinates); the list's own row there
    // while nothing has been drawn yet; nothing where no row is.
    std::optional<QStringList> fila_en(QPoint pos) const;

    // From now on a double click of the left button acts through `accion` on the row drawn
    // under the pointer (nothing where no row was drawn), and the list's own double-click
    // signals no longer come from the mouse; the keyboard's still do.
    void al_doble_clic(std::function<void(const QStringList& fila)> accion);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void tomar();

    QTreeWidget* lista_;
    QObject* vista_;  // the list's viewport
    bool dibujada_ = false;
    std::function<void(const QStringList&)> doble_clic_;
    std::vector<std::pair<QRect, QStringList>> filas_;
};
