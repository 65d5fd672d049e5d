#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/controller/shared/room_holder.h"
#include "store/history_list_model.h"

#include <QObject>
#include <QString>

#include <optional>

// The holders of the class below, each X(kind, room, Type, name, ...): the
// class keeps them (QEV_ROOM_OWN), the hub shows them (QEV_ROOM_FACE).
#define QEV_SHARED_LISTS_HOLDERS(X, room)                                                 \
    X(CONSTANT, room, GadgetListModel<PortForwardModel>, portForwardList)                 \
    X(CONSTANT, room, GadgetListModel<TodayListModel>, todayIpList)                       \
    X(CONSTANT, room, GadgetListModel<TodayListModel>, invalidIpList)                     \
    X(CONSTANT, room, HistoryListModel, apiHistoryList)                                   \
    X(READONLY_HOLDER, room, bool, hasInvalid, setHasInvalid, false)                      \
    X(READONLY_HOLDER, room, QString, invalidCountText, setInvalidCountText, )

// The lists that several rooms of the home controller keep: the port table,
// the today list, the invalid list and the API history, with the invalid
// list's count.  The controller owns it; each room that needs a list gets it
// by reference.
class SharedLists : public QObject
{
    Q_OBJECT
    QEV_SHARED_LISTS_HOLDERS(QEV_ROOM_OWN, )

public:
    // The bound offline entries of todayIpList, each stamped with the time
    // it was first found so; hasInvalid and invalidCountText follow.
    void rebuildInvalidList();
    // The invalid list changed: hasInvalid and invalidCountText follow it.
    void updateInvalidCount();
    // The port table's entry of `port`.
    std::optional<PortForwardModel> tableEntry(const QString &port) const;
};
