#pragma once
// The colour picker's widgets: a colour panel and its track bar.

#include <QWidget>

namespace rv57 {

class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr) : QWidget(parent) {}
};

class ColourTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit ColourTrackBar(QWidget* parent = nullptr) : QWidget(parent) {}
};

}  // namespace rv57
