/*
 * Draws a recording overlay on top of its parent and turns its buttons into calls on
 * CAvAudioManager. One timer drives the display: a tick adds to the shown time, takes a level from
 * the delegate into soundMeters and repaints. Pausing stops that timer together with the recorder,
 * so the time and the wave freeze. Cancel and finish both end in stopRecorderDoBase, where
 * m_IsStop lets the stop through once. layoutButtons computes the hudRect that paintEvent draws
 * from, so it has to run after a change of size.
 */
#include "media/screens/POVoiceHUD.h"

#include "appearance/CImageManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CAvAudioManager.h"
#include "platform/widgets/Button.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdlib>

namespace {
constexpr qreal kHudSide = 270;

QString hudText(const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); }
} // namespace

POVoiceHUD::POVoiceHUD(QWidget* parentView) : QWidget(parentView)
{
    setObjectName(QStringLiteral("POVoiceHUD"));
    stopButton = new platform::Button(this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    cancelButton = new platform::Button(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    finishButton = new platform::Button(this);
    finishButton->setObjectName(QStringLiteral("finishButton"));
    for (platform::Button* b : {cancelButton, finishButton}) {
        b->setTitleColor(Qt::white);
        b->setBackgroundColor(Qt::transparent);
    }
    cancelButton->setTitle(hudText("cancel"));
    finishButton->setTitle(hudText("finish"));
    showStopImage(true);
    connect(stopButton, &QAbstractButton::clicked, this, &POVoiceHUD::stopOrStart);
    connect(cancelButton, &QAbstractButton::clicked, this, &POVoiceHUD::cancelled);
    connect(finishButton, &QAbstractButton::clicked, this, &POVoiceHUD::finish);
    // 0.05 s gives 50 ms. updateMeters adds the same kTick, so the interval and the shown time
    // must change together.
    timer.setInterval(int(kTick * 1000));
    connect(&timer, &QTimer::timeout, this, &POVoiceHUD::updateMeters);
    // Without a parent there is no geometry to take and no resize to follow, yet the timer below
    // starts all the same.
    if (parentView) {
        setGeometry(parentView->rect());
        parentView->installEventFilter(this);
    }
    layoutButtons(true);
    startTimer();
}

bool POVoiceHUD::eventFilter(QObject* watched, QEvent* event)
{
    // The HUD covers its parent whatever size it takes.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base class returns false, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void POVoiceHUD::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons(false);
}

void POVoiceHUD::layoutButtons(bool atCreation)
{
    // kHudSide is floating point, so a width of 375 puts the square at 52.5, while the buttons use
    // the truncated 52.
    hudRect = QRectF((width() - kHudSide) / 2, (height() - kHudSide) / 2, kHudSide, kHudSide);
    const int d = int((width() - kHudSide) / 2);
    const int top = int(hudRect.y());
    // Offsets are within the 270 square: 100 + 70 + 100 centres this button, and the bottom row is
    // 134 + a gap of 2 + 134.
    stopButton->setGeometry(d + 100, top + 100, 70, 70);
    // A later change of frame swaps the places of cancel and finish.
    cancelButton->setGeometry(atCreation ? d : d + 136, top + 220, 134, 50);
    finishButton->setGeometry(atCreation ? d + 136 : d, top + 220, 134, 50);
    update();
}

void POVoiceHUD::showStopImage(bool recording)
{
    stopButton->setImage(CImageManager::getOrCreatePubImage(
        recording ? QStringLiteral("voice_record_stop.png") : QStringLiteral("voice_record_restart.png"), true));
    stopButton->setProperty("imageName", recording ? "voice_record_stop.png" : "voice_record_restart.png");
}

void POVoiceHUD::startTimer() { timer.start(); }

void POVoiceHUD::stopTimer() { timer.stop(); }

void POVoiceHUD::stopRecorderDoBase()
{
    if (m_IsStop)
        return;
    // Set before the manager is called, so a call that comes back here during stopRecorder returns
    // at once.
    m_IsStop = true;
    stopTimer();
    if (CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance())
        manager->stopRecorder();
}

void POVoiceHUD::cancelled()
{
    // The manager is told to cancel the file before it is told to stop.
    if (CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance())
        manager->cancelRecorderFile();
    stopRecorderDoBase();
}

void POVoiceHUD::finish() { stopRecorderDoBase(); }

void POVoiceHUD::stopOrStart()
{
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
    if (!manager)
        return;
    if (manager->isInRecording()) {
        manager->pauseRecorder();
        showStopImage(false);
        stopTimer();
    } else {
        manager->restartRecorder();
        showStopImage(true);
        // recordTimer is not reset, so the time counts on from where the pause left it.
        startTimer();
    }
}

void POVoiceHUD::updateMeters()
{
    // Counts ticks, not clock time: 20 ticks show 1.00, and a late tick is not made up.
    recordTimer += kTick;
    const int level = delegate ? int(delegate->averagePowerForChannel()) : 0;
    // Two shifts move the last level from slot 39 to 37 and leave a copy in 38, then the new level
    // takes 39. An older level thus fills two slots, and the 40 slots hold about one second.
    shiftSoundMeterLeft();
    shiftSoundMeterLeft();
    addSoundMeterItem(level);
    addSoundMeterItem(level);
    update();
}

void POVoiceHUD::shiftSoundMeterLeft()
{
    // Going upwards reads each slot before it is overwritten. The last slot keeps its value.
    for (int i = 0; i < kMeterCount - 1; ++i)
        soundMeters[i] = soundMeters[i + 1];
}

void POVoiceHUD::addSoundMeterItem(int level) { soundMeters[kMeterCount - 1] = level; }

void POVoiceHUD::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal x = hudRect.x();
    QPainterPath square;
    square.addRoundedRect(hudRect, 10, 10);
    p.save();
    // The clip must end before the border is drawn, or the outer half of its 3-pixel pen would be
    // cut off.
    p.setClipPath(square);
    QRadialGradient shade(QPointF(x + 135, 195), 215, QPointF(x + 135, 120), 10);
    shade.setColorAt(0, QColor::fromRgbF(0.5827f, 0.5827f, 0.5827f, 1));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.8f));
    shade.setSpread(QGradient::PadSpread);
    p.fillRect(rect(), shade);
    p.restore();

    p.setPen(QPen(QColor::fromRgbF(0.886f, 0, 0, 0.8f), 3));
    p.drawPath(square);

    const QColor wave = QColor::fromRgbF(1, 1, 1, 0.4f);
    QPen wavePen(wave, 3);
    wavePen.setJoinStyle(Qt::RoundJoin);
    p.setPen(wavePen);
    const int baseline = int(hudRect.y() + hudRect.height() / 2);
    QPainterPath path;
    for (int i = kMeterCount - 1; i >= 0; --i) {
        // Quieter than -50 dB draws as the flat line.
        const int amplitude = (50 - qMin(50, std::abs(soundMeters[i]))) * 70 / 50;
        // Level -10 gives 40 * 70 / 50 = 56 pixels, and level 0 the full 70. Odd slots go up and
        // even ones down, which makes the zigzag.
        const qreal y = baseline + ((i % 2) ? -amplitude : amplitude);
        // 244 is 6 * 39 + 10, the first point of the last slot, so the path starts without a stray
        // line.
        if (i == kMeterCount - 1)
            path.moveTo(x + 244, y);
        path.lineTo(x + 6 * i + 10, y);
        path.lineTo(x + 6 * i + 7, y);
    }
    p.drawPath(path);

    QFont font = p.font();
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
    // Above the pause button, which holds the square's middle.
    p.drawText(QRectF(hudRect.x(), hudRect.y() + 25, hudRect.width(), 70), Qt::AlignCenter,
               QString::asprintf("%.2f", recordTimer));

    p.setPen(QPen(wave, 3));
    p.drawLine(QPointF(x, hudRect.y() + 220), QPointF(x + kHudSide, hudRect.y() + 220));
}
