/*
 * Turns QImages with millisecond time stamps into an H.264 movie in a QuickTime container. open()
 * builds the container, encoder, scaler and one reusable frame; addFrame() converts a picture into
 * that frame, sends it to the encoder and drains the finished packets into the file; finish()
 * flushes the encoder, writes the index and closes. The methods share one State, whose format
 * pointer doubles as the mark that a movie is open. After a failure in addFrame() no more frames
 * are taken, and finish() or the destructor removes the partial file.
 */
#include "platform/codecs/FfmpegMovieEncoder.h"

#include "platform/codecs/FfmpegError.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace platform {

struct FfmpegMovieEncoder::State {
    QString path;
    QString error;
    QSize size;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Starts below zero so that a first frame at 0 ms passes the test for strictly rising times.
    qint64 lastTime = -1;
    int frames = 0;
    bool failed = false;

    // Returns false in every case, so a caller can record the error and leave in one statement. A
    // code of 0 gives the text alone.
    bool fail(const QString& what, int code)
    {
        error = code ? what + QStringLiteral(": ") + ffmpegErrorText(code) : what;
        failed = true;
        return false;
    }

    // Hands every packet the encoder has ready to the file.
    bool drain()
    {
        for (;;) {
            int r = avcodec_receive_packet(encoder, packet);
            // EAGAIN means the encoder wants more input, EOF that it is fully flushed; both are a
            // normal end.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return fail(QStringLiteral("encoding failed"), r);
            // Each frame lasts until the next; the last one a frame's time,
            // so the movie keeps it.
            packet->duration = 1000 / 40;
            // The encoder counts in milliseconds, but writing the header may have changed the
            // stream's time base. With a base of 1/16000, a duration of 25 becomes 400.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (r < 0)
                return fail(QStringLiteral("writing failed"), r);
        }
    }

    void release()
    {
        // Freeing the container does not close its file, so that goes first. The stream belongs to
        // the container and is only forgotten here.
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
        format = nullptr;
        stream = nullptr;
        avcodec_free_context(&encoder);
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

FfmpegMovieEncoder::FfmpegMovieEncoder() : d(std::make_unique<State>()) {}

FfmpegMovieEncoder::~FfmpegMovieEncoder()
{
    // A movie that was never finished has no index, so its file is deleted.
    if (isOpen()) {
        d->release();
        QFile::remove(d->path);
    }
}

bool FfmpegMovieEncoder::isOpen() const
{
    return d->format != nullptr;
}

int FfmpegMovieEncoder::frameCount() const
{
    return d->frames;
}

QString FfmpegMovieEncoder::errorString() const
{
    return d->error;
}

bool FfmpegMovieEncoder::open(const QString& path, const QSize& size, qint64 bitRate)
{
    if (isOpen()) {
        d->error = QStringLiteral("a movie is open");
        return false;
    }
    // The encoder's statistics are no news.
    if (av_log_get_level() > AV_LOG_WARNING)
        av_log_set_level(AV_LOG_WARNING);
    *d = State();
    d->path = path;
    d->size = size;
    if (size.width() < 2 || size.height() < 2)
        return d->fail(QStringLiteral("frame size too small"), 0);
    if (QFile::exists(path) && !QFile::remove(path))
        return d->fail(QStringLiteral("cannot replace ") + path, 0);

    const QByteArray file = path.toUtf8();
    // Once this succeeds isOpen() is true, so each failure further down has to call release()
    // before it returns.
    int r = avformat_alloc_output_context2(&d->format, nullptr, "mov", file.constData());
    if (r < 0 || !d->format)
        return d->fail(QStringLiteral("no movie container"), r);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    d->stream = avformat_new_stream(d->format, nullptr);
    d->encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!codec || !d->stream || !d->encoder || !d->frame || !d->packet) {
        d->release();
        return d->fail(QStringLiteral("no H.264 encoder"), 0);
    }

    AVCodecContext* e = d->encoder;
    e->width = size.width();
    e->height = size.height();
    // 4:2:0 needs even sides; an odd side keeps every chroma sample.
    e->pix_fmt = (size.width() % 2 == 0 && size.height() % 2 == 0) ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    e->time_base = AVRational{1, 1000};
    e->framerate = AVRational{40, 1};
    e->bit_rate = bitRate;
    // At the nominal 40 frames a second, 80 frames put key frames at most two seconds apart.
    e->gop_size = 80;
    e->max_b_frames = 0;
    // Such a container keeps the codec's parameter sets in its header. The flag must be set before
    // avcodec_open2(), and the copy into codecpar must come after it, when they exist.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Cheap enough to keep up on a busy machine; the bit rate holds the size.
    e->thread_count = 2;
    // The results are ignored: an H.264 encoder other than libx264 may not know these options and
    // then runs without them.
    av_opt_set(e->priv_data, "preset", "ultrafast", 0);
    av_opt_set(e->priv_data, "tune", "zerolatency", 0);
    if ((r = avcodec_open2(e, codec, nullptr)) < 0) {
        d->release();
        return d->fail(QStringLiteral("cannot start the encoder"), r);
    }
    d->stream->time_base = AVRational{1, 1000};
    avcodec_parameters_from_context(d->stream->codecpar, e);

    // The new file is first created here, so only failures after this step have one to remove.
    if ((r = avio_open(&d->format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
        d->release();
        return d->fail(QStringLiteral("cannot create ") + path, r);
    }
    if ((r = avformat_write_header(d->format, nullptr)) < 0) {
        d->release();
        QFile::remove(path);
        return d->fail(QStringLiteral("cannot write the movie header"), r);
    }

    d->frame->format = e->pix_fmt;
    d->frame->width = e->width;
    d->frame->height = e->height;
    d->scaler = sws_getContext(e->width, e->height, AV_PIX_FMT_RGB32, e->width, e->height, e->pix_fmt, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if ((r = av_frame_get_buffer(d->frame, 0)) < 0 || !d->scaler) {
        d->release();
        QFile::remove(path);
        return d->fail(QStringLiteral("out of memory"), r);
    }
    return true;
}

bool FfmpegMovieEncoder::addFrame(const QImage& image, qint64 timeMs)
{
    if (!isOpen() || d->failed)
        return false;
    // The encoder needs rising time stamps. With times 0, 25, 25, 40 the third picture is dropped,
    // not counted, and still reported as success.
    if (timeMs <= d->lastTime)
        return true;
    QImage picture = image;
    if (picture.size() != d->size)
        picture = picture.scaled(d->size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);

    // The encoder may still hold a reference to the previous picture's buffer; the frame then gets
    // another one before it is overwritten.
    int r = av_frame_make_writable(d->frame);
    if (r < 0)
        return d->fail(QStringLiteral("out of memory"), r);
    const uint8_t* source[1] = {picture.constBits()};
    const int stride[1] = {int(picture.bytesPerLine())};
    sws_scale(d->scaler, source, stride, 0, d->size.height(), d->frame->data, d->frame->linesize);
    d->frame->pts = timeMs;
    if ((r = avcodec_send_frame(d->encoder, d->frame)) < 0)
        return d->fail(QStringLiteral("encoding failed"), r);
    if (!d->drain())
        return false;
    d->lastTime = timeMs;
    ++d->frames;
    return true;
}

bool FfmpegMovieEncoder::finish()
{
    if (!isOpen())
        return false;
    bool ok = !d->failed && d->frames > 0;
    if (ok) {
        // A null frame says that no more input follows, so drain() runs on to EOF and no delayed
        // packet is lost.
        int r = avcodec_send_frame(d->encoder, nullptr);
        ok = r >= 0 ? d->drain() : d->fail(QStringLiteral("encoding failed"), r);
    }
    if (ok) {
        int r = av_write_trailer(d->format);
        if (r < 0)
            ok = d->fail(QStringLiteral("cannot write the movie index"), r);
    }
    if (ok && d->format->pb) {
        avio_flush(d->format->pb);
        // Buffered writes can fail late, on a full disk for instance, so the flush and the close
        // are both checked before success is reported.
        if (d->format->pb->error < 0)
            ok = d->fail(QStringLiteral("writing failed"), d->format->pb->error);
    }
    if (ok && d->format->pb) {
        int r = avio_closep(&d->format->pb);
        if (r < 0)
            ok = d->fail(QStringLiteral("writing failed"), r);
    }
    // A failure on the very first frame has already left its own message, which is kept.
    if (!ok && d->frames == 0 && d->error.isEmpty())
        d->error = QStringLiteral("no frame was recorded");
    d->release();
    if (!ok)
        QFile::remove(d->path);
    return ok;
}

} // namespace platform
