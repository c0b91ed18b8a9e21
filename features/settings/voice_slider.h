#pragma once

#include <QSlider>

namespace velquin {

// The seek slider of the voice pages, stepping whole seconds.
inline QSlider* makeVoiceSlider(QWidget* parent = nullptr) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    return slider;
}

} // namespace velquin
