/*
 * Captures text as QPainter draws it, without rendering anything. A painter opened on the device
 * gets the private engine, which receives state changes and remembers the current transform, then
 * receives text items and appends their string, mapped position and direction to a list owned by
 * the device. The engine writes through a plain pointer back to its device, and nothing clears the
 * list, so results pile up in drawing order across painters.
 */
#pragma once

// A paint device that keeps the texts drawn on it (and where), so that tests read the labels of
// a drawing instead of guessing them from pixels.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTextItem>
#include <QTransform>

#include <memory>
#include <vector>

namespace tesmaro::test {

struct RecordedText {
    QString text;
    QPointF at;    // the baseline start on the device
    double angle;  // direction of the text, degrees anticlockwise: 0 reads left to right, 90 upwards
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : _size(size), _engine(std::make_unique<Engine>(this)) {}

    [[nodiscard]] QPaintEngine *paintEngine() const override { return _engine.get(); }
    [[nodiscard]] const std::vector<RecordedText> &texts() const { return _texts; }
    [[nodiscard]] std::vector<QString> words() const {
        std::vector<QString> list;
        for (const auto &t : _texts) list.push_back(t.text);
        return list;
    }

protected:
    // Reports 96 dots per inch, so millimetres are pixels times 25.4 / 96, done in integers and
    // rounded down: 800 pixels give 800 * 254 / 960 = 211.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        case PdmWidthMM: return _size.width() * 254 / 960;
        case PdmHeightMM: return _size.height() * 254 / 960;
        case PdmNumColors: return 0x7FFFFFFF;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder *owner) : QPaintEngine(QPaintEngine::AllFeatures), _owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override {
            // An update carries only what changed, so the stored transform must be left alone when
            // its flag is not set.
            if (state.state() & QPaintEngine::DirtyTransform) _transform = state.transform();
        }
        // Everything but text is ignored.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override {
            // Mapping a unit step along the x axis gives the reading direction under the current
            // transform. QLineF::angle counts anticlockwise with y pointing down, so a painter
            // rotated by -90 yields 90.
            const QLineF axis = _transform.map(QLineF(0, 0, 1, 0));
            _owner->_texts.push_back({item.text(), _transform.map(p), axis.angle()});
        }
        [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder *_owner;
        QTransform _transform;
    };

    QSize _size;
    std::unique_ptr<Engine> _engine;
    std::vector<RecordedText> _texts;
};

} // namespace tesmaro::test
