#pragma once

#include "common/holder.h"
#include "common/list_model.h"
#include "pages/home/model/port_forward_model.h"
#include "pages/home/model/today_list_model.h"
#include "pages/home/controller/shared/room_holder.h"

#include <QObject>
#include <QString>

#include <optional>

// The lists that several rooms of the home controller keep: the port table,
// the today list, the invalid list and the API history, with the invalid
// list's count.  The controller owns it; each room that needs a list gets it
// by reference.
class SharedLists : public QObject
{
    Q_OBJECT
    QEV_CONSTANT(GadgetListModel<PortForwardModel>, portForwardList)
    QEV_CONSTANT(GadgetListModel<TodayListModel>, todayIpList)
    QEV_CONSTANT(GadgetListModel<TodayListModel>, invalidIpList)
    QEV_CONSTANT(DequeListModel<TodayListModel>, apiHistoryList)
    QEV_READONLY_HOLDER(bool, hasInvalid, setHasInvalid, false)
    QEV_READONLY_HOLDER(QString, invalidCountText, setInvalidCountText, )

public:
    // The bound offline entries of todayIpList, each stamped with the time
    // it was first found so; hasInvalid and invalidCountText follow.
    void rebuildInvalidList();
    // The invalid list changed: hasInvalid and invalidCountText follow it.
    void updateInvalidCount();
    // The port table's entry of `port`.
    std::optional<PortForwardModel> tableEntry(const QString &port) const;
};

// The hub's face of the shared lists.
#define QEV_SHARED_LISTS_FACE(room)                                                           \
    QEV_ROOM_CONSTANT(GadgetListModel<PortForwardModel>, portForwardList, room)               \
    QEV_ROOM_CONSTANT(GadgetListModel<TodayListModel>, todayIpList, room)                     \
    QEV_ROOM_CONSTANT(GadgetListModel<TodayListModel>, invalidIpList, room)                   \
    QEV_ROOM_CONSTANT(DequeListModel<TodayListModel>, apiHistoryList, room)                   \
    QEV_ROOM_READONLY_HOLDER(bool, hasInvalid, setHasInvalid, room)                           \
    QEV_ROOM_READONLY_HOLDER(QString, invalidCountText, setInvalidCountText, room)
