#pragma once

#include "records/exchange_record.h"
#include "records/trend.h"

class QWidget;

namespace window {

// The trend as the main window's records reach it. The trend draws with Qt Charts, which is
// loaded only when the trend is first opened (see trend_module.h), so the window knows it by
// this and nothing of the charts.
class TrendCompanion {
public:
    virtual ~TrendCompanion() = default;
    // The trend's own top-level window.
    virtual QWidget &widget() = 0;
    // Every exchange, whatever started it.
    virtual void addExchange(const records::ExchangeRecord &record) = 0;
    virtual const records::Trend &trend() const = 0;
};

} // namespace window
