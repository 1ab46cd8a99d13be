#pragma once
// The memory the start freed, handed back to the system once the start's own jobs have
// ended: building and styling the window, and the first downloads (rooms, servers, the
// registry, the update check, each loading and freeing its libraries' buffers), leave
// the heap fragmented, and the allocator keeps its free pages otherwise (about 1 MB).
#include <QObject>
#include <functional>

class MemoriaArranque : public QObject {
public:
    static constexpr int INTERVALO = 500;  // ms between looks at the jobs
    static constexpr int VUELTAS = 120;    // then it is done with jobs still running

    struct Servicios {
        std::function<int()> activos;    // jobs running
        std::function<void()> devolver;  // hands the free pages back
    };
    // Looks until no job runs, then hands the memory back once and goes.
    MemoriaArranque(Servicios s, QObject* parent);
    static Servicios del_proceso();

private:
    void mirar();

    Servicios s_;
    int vueltas_ = 0;
};
