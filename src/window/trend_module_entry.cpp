// The trend's module: what the window calls, by name, once it has loaded it.
#include "window/trend_window.h"

extern "C" Q_DECL_EXPORT window::TrendCompanion *rx4418kOpenTrend(records::Trend *history,
                                                                  QWidget *parent) {
    return new window::TrendWindow(std::move(*history), parent);
}
