#pragma once

#include <QColor>
#include <QWidget>

namespace kiv {

/// A horizontal progress meter: a bar in MeterColor over BackGroundColor, with the
/// percentage done as text ("50.0%").
class TZelMeter : public QWidget {
public:
    explicit TZelMeter(QWidget* Parent = nullptr);

    QColor MeterColor() const { return FMeterColor; }
    void SetMeterColor(const QColor& Value);
    QColor BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(const QColor& Value);
    /// Whether a one-pixel border is drawn round the meter.
    bool SingleBorder() const { return FSingleBorder; }
    void SetSingleBorder(bool Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Progress() const { return FProgress; }
    void SetProgress(int Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);

    /// The part done, 0 to 1.
    float Fraction() const;
    /// The text shown: the percentage with one decimal and "%".
    QString Text() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    template <class T>
    void Change(T& Field, const T& Value);

    QColor FMeterColor = Qt::red;
    QColor FBackGroundColor = Qt::white;
    bool FSingleBorder = true;
    int FMin = 0;
    int FMax = 100;
    int FProgress = 0;
    bool FShowText = true;
};

} // namespace kiv
