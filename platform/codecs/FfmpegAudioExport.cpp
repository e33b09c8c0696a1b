/*
 * Converts the audio of a media file to AAC in an m4a file. Packets pass through the decoder and
 * the sample converter into a queue, from which frames of the encoder's size are cut, encoded and
 * written; the queue is there because decoder and encoder frames differ in length. One state
 * object holds the FFmpeg handles and the error text. openInput must come first, as openOutput
 * takes the decoder's format from it, and run needs both.
 */
#include "platform/codecs/FfmpegAudioExport.h"

#include "platform/codecs/FfmpegError.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform {

namespace {

// Everything one export holds; freed in any case.
struct M4aExportState {
    AVFormatContext* in = nullptr;
    AVCodecContext* dec = nullptr;
    AVFormatContext* out = nullptr;
    AVCodecContext* enc = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* encFrame = nullptr;
    int streamIndex = -1;
    AVStream* outStream = nullptr;
    // Samples handed to the encoder so far, which is also the next timestamp, as the encoder's
    // time base is one sample.
    int64_t nextPts = 0;
    QString error;

    // Has to work after a failure at any step, with later members still null. The output is still
    // open here only if run did not get to close it, and avformat_free_context would not close it.
    ~M4aExportState()
    {
        av_frame_free(&encFrame);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (fifo)
            av_audio_fifo_free(fifo);
        swr_free(&swr);
        avcodec_free_context(&enc);
        avcodec_free_context(&dec);
        if (out) {
            if (out->pb)
                avio_closep(&out->pb);
            avformat_free_context(out);
        }
        avformat_close_input(&in);
    }

    // Always returns false, so a caller can record the error and leave in one statement. A code of
    // 0 adds no FFmpeg text.
    bool fail(const QString& what, int code = 0)
    {
        error = code ? what + QStringLiteral(": ") + ffmpegErrorText(code) : what;
        return false;
    }

    bool openInput(const QByteArray& path)
    {
        int r = avformat_open_input(&in, path.constData(), nullptr, nullptr);
        if (r < 0)
            return fail(QStringLiteral("cannot open the file"), r);
        if ((r = avformat_find_stream_info(in, nullptr)) < 0)
            return fail(QStringLiteral("cannot read the file"), r);
        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || !codec)
            return fail(QStringLiteral("no audio in the file"));
        dec = avcodec_alloc_context3(codec);
        if (!dec)
            return fail(QStringLiteral("out of memory"));
        if ((r = avcodec_parameters_to_context(dec, in->streams[streamIndex]->codecpar)) < 0)
            return fail(QStringLiteral("cannot decode the audio"), r);
        dec->pkt_timebase = in->streams[streamIndex]->time_base;
        if ((r = avcodec_open2(dec, codec, nullptr)) < 0)
            return fail(QStringLiteral("cannot decode the audio"), r);
        // Some files give only a number of channels; the converter needs a real layout, so the
        // usual one for that number is taken, such as stereo for 2.
        if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&dec->ch_layout, dec->ch_layout.nb_channels);
        return true;
    }

    // Keeps the source's rate when the encoder supports it, which saves a rate conversion;
    // otherwise 44100 is used and the converter resamples. A null list sets no limits, and a
    // listed 0 ends the list.
    int outputRate(const AVCodec* codec) const
    {
        if (!codec->supported_samplerates)
            return dec->sample_rate;
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            if (*rate == dec->sample_rate)
                return *rate;
        return 44100;
    }

    bool openOutput(const QByteArray& path)
    {
        int r = avformat_alloc_output_context2(&out, nullptr, "ipod", path.constData());
        if (r < 0 || !out)
            return fail(QStringLiteral("cannot make an m4a file"), r);
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            return fail(QStringLiteral("no AAC encoder"));
        enc = avcodec_alloc_context3(codec);
        if (!enc)
            return fail(QStringLiteral("out of memory"));
        // Mono stays mono and anything wider is mixed down to stereo: 6 channels become 2, at
        // 64000 * 2 = 128000 bits per second.
        const int channels = dec->ch_layout.nb_channels >= 2 ? 2 : 1;
        av_channel_layout_default(&enc->ch_layout, channels);
        enc->sample_rate = outputRate(codec);
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->bit_rate = 64000 * channels;
        enc->time_base = AVRational{1, enc->sample_rate};
        // This container keeps the codec's setup in its header rather than in the stream, and the
        // encoder must know that before it is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((r = avcodec_open2(enc, codec, nullptr)) < 0)
            return fail(QStringLiteral("cannot encode AAC"), r);
        outStream = avformat_new_stream(out, nullptr);
        if (!outStream)
            return fail(QStringLiteral("out of memory"));
        // Only a request: avformat_write_header may choose another time base, which is why encode
        // rescales each packet.
        outStream->time_base = enc->time_base;
        if ((r = avcodec_parameters_from_context(outStream->codecpar, enc)) < 0)
            return fail(QStringLiteral("cannot encode AAC"), r);
        if ((r = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &dec->ch_layout,
                                     dec->sample_fmt, dec->sample_rate, 0, nullptr)) < 0
            || (r = swr_init(swr)) < 0)
            return fail(QStringLiteral("cannot convert the samples"), r);
        // 4096 samples is just the starting size; the queue grows when more is written.
        fifo = av_audio_fifo_alloc(enc->sample_fmt, channels, 4096);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        encFrame = av_frame_alloc();
        if (!fifo || !packet || !frame || !encFrame)
            return fail(QStringLiteral("out of memory"));
        if ((r = avio_open(&out->pb, path.constData(), AVIO_FLAG_WRITE)) < 0)
            return fail(QStringLiteral("cannot write the file"), r);
        if ((r = avformat_write_header(out, nullptr)) < 0)
            return fail(QStringLiteral("cannot write the file"), r);
        return true;
    }

    // Sends a frame (null: the end) to the encoder and writes its packets.
    bool encode(AVFrame* f)
    {
        int r = avcodec_send_frame(enc, f);
        if (r < 0 && r != AVERROR_EOF)
            return fail(QStringLiteral("cannot encode AAC"), r);
        AVPacket* p = av_packet_alloc();
        if (!p)
            return fail(QStringLiteral("out of memory"));
        // One frame may yield no packet or several. EAGAIN means that the encoder wants more input
        // and EOF that it is fully flushed; both are normal ends of the loop.
        while ((r = avcodec_receive_packet(enc, p)) >= 0) {
            av_packet_rescale_ts(p, enc->time_base, outStream->time_base);
            p->stream_index = outStream->index;
            // Takes over the packet's data and leaves `p` blank, so the same packet can be filled
            // again.
            r = av_interleaved_write_frame(out, p);
            if (r < 0) {
                av_packet_free(&p);
                return fail(QStringLiteral("cannot write the file"), r);
            }
        }
        av_packet_free(&p);
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            return fail(QStringLiteral("cannot encode AAC"), r);
        return true;
    }

    // Encodes whole frames from the queue; with `all` also the last, shorter one.
    bool drainFifo(bool all)
    {
        // An encoder without a fixed frame size reports 0, and 1024 is used. With 2500 samples
        // queued and a size of 1024, two frames go out and 452 samples wait; with `all` they
        // become a third, shorter frame.
        const int size = enc->frame_size > 0 ? enc->frame_size : 1024;
        while (av_audio_fifo_size(fifo) >= size || (all && av_audio_fifo_size(fifo) > 0)) {
            const int n = std::min(size, av_audio_fifo_size(fifo));
            // The encoder may still hold the previous buffer, so each frame drops its reference
            // and gets a new buffer instead of overwriting the old one.
            av_frame_unref(encFrame);
            encFrame->nb_samples = n;
            encFrame->format = enc->sample_fmt;
            encFrame->sample_rate = enc->sample_rate;
            av_channel_layout_copy(&encFrame->ch_layout, &enc->ch_layout);
            int r = av_frame_get_buffer(encFrame, 0);
            if (r < 0)
                return fail(QStringLiteral("out of memory"), r);
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(encFrame->data), n) < n)
                return fail(QStringLiteral("cannot convert the samples"));
            encFrame->pts = nextPts;
            nextPts += n;
            if (!encode(encFrame))
                return false;
        }
        return true;
    }

    // Converts decoded samples (null: what the converter still holds) into the queue.
    bool queue(const AVFrame* f)
    {
        const int inSamples = f ? f->nb_samples : 0;
        // An upper limit that includes samples the converter held back earlier, so the buffer
        // below is large enough for whatever comes out.
        const int room = swr_get_out_samples(swr, inSamples);
        if (room < 0)
            return fail(QStringLiteral("cannot convert the samples"), room);
        if (room == 0)
            return true;
        uint8_t** converted = nullptr;
        int r = av_samples_alloc_array_and_samples(&converted, nullptr, enc->ch_layout.nb_channels, room,
                                                   enc->sample_fmt, 0);
        if (r < 0)
            return fail(QStringLiteral("out of memory"), r);
        const int got = swr_convert(swr, converted, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                    inSamples);
        bool ok = true;
        if (got < 0)
            ok = fail(QStringLiteral("cannot convert the samples"), got);
        else if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), got) < got)
            ok = fail(QStringLiteral("out of memory"));
        // The samples of all channels share one block that starts at the first pointer; it has to
        // go before the array of pointers.
        av_freep(&converted[0]);
        av_freep(&converted);
        return ok;
    }

    // Takes the decoder's frames into the queue.
    bool receiveDecoded()
    {
        int r;
        while ((r = avcodec_receive_frame(dec, frame)) >= 0) {
            // Draining after each decoded frame keeps less than one encoder frame waiting, however
            // long the file is.
            const bool ok = queue(frame) && drainFifo(false);
            av_frame_unref(frame);
            if (!ok)
                return false;
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            return fail(QStringLiteral("cannot decode the audio"), r);
        return true;
    }

    bool run(const std::function<bool()>& keepGoing)
    {
        int r;
        while ((r = av_read_frame(in, packet)) >= 0) {
            // Asked before each packet, including those of other streams, so a stop takes effect
            // within one packet's work.
            if (keepGoing && !keepGoing()) {
                av_packet_unref(packet);
                return fail(QStringLiteral("stopped"));
            }
            bool ok = true;
            if (packet->stream_index == streamIndex) {
                // The previous round took out every frame the decoder had ready, so it has room
                // for this packet.
                const int sent = avcodec_send_packet(dec, packet);
                // A damaged packet is skipped, as players do.
                if (sent >= 0 || sent == AVERROR_INVALIDDATA)
                    ok = receiveDecoded();
                else
                    ok = fail(QStringLiteral("cannot decode the audio"), sent);
            }
            av_packet_unref(packet);
            if (!ok)
                return false;
        }
        if (r != AVERROR_EOF)
            return fail(QStringLiteral("cannot read the file"), r);
        // A null packet tells the decoder that the input has ended. The stages are then emptied in
        // the order the samples travel, decoder, converter, queue, encoder, because each flush can
        // still feed the next stage; another order would lose the end of the sound.
        avcodec_send_packet(dec, nullptr);
        if (!receiveDecoded() || !queue(nullptr) || !drainFifo(true) || !encode(nullptr))
            return false;
        // The stream existed but gave no samples, which counts as a failure rather than an empty
        // m4a.
        if (nextPts == 0)
            return fail(QStringLiteral("no audio in the file"));
        if ((r = av_write_trailer(out)) < 0)
            return fail(QStringLiteral("cannot write the file"), r);
        // Closed here and not left to the destructor, so that an error in writing the last
        // buffered bytes is still reported. The pointer becomes null, and the destructor skips it.
        if ((r = avio_closep(&out->pb)) < 0)
            return fail(QStringLiteral("cannot write the file"), r);
        return true;
    }
};

} // namespace

bool FfmpegAudioExport::toM4a(const QString& source, const QString& output, const std::function<bool()>& keepGoing,
                              QString* error)
{
    av_log_set_level(AV_LOG_FATAL); // failures are reported through `error`
    bool ok = false;
    QString why;
    {
        // The block destroys the state, and so closes the output, before a failed file is removed;
        // the error text is copied out because it goes with the state.
        M4aExportState state;
        ok = state.openInput(QFile::encodeName(source)) && state.openOutput(QFile::encodeName(output))
            && state.run(keepGoing);
        why = state.error;
    }
    if (!ok) {
        QFile::remove(output);
        if (error)
            *error = why;
    }
    return ok;
}

} // namespace platform
