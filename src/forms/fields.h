#pragma once

#include <QString>

// The operator's field texts a request reads, taken from the window when the request starts.
namespace forms {

// The group "MODBUS设置": read by the data query, the parameter read and the polling tick.
struct QueryFields {
    QString station;
    QString function;
    QString start;
    QString length;
};

// A parameter write: the row's value text and the station.
struct ParameterWriteFields {
    QString value;
    QString station;
};

// The address change: the present address and the one it becomes.
struct AddressChangeFields {
    QString present;
    QString target;
};

} // namespace forms
