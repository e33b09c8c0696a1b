/*
 * Passes movie writing on to an encoder made by the codecs' module. The first open() looks up the
 * module's factory and keeps the encoder it returns, which later opens reuse. Until there is one,
 * the other calls answer as for a closed movie: false or zero frames.
 */
#include "platform/media/MovieWriter.h"

#include "platform/core/MovieEncoder.h"
#include "platform/core/ModuleLoader.h"

namespace platform {

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() = default;

bool MovieWriter::isOpen() const
{
    return m_Encoder && m_Encoder->isOpen();
}

int MovieWriter::frameCount() const
{
    return m_Encoder ? m_Encoder->frameCount() : 0;
}

QString MovieWriter::errorString() const
{
    return m_Encoder ? m_Encoder->errorString() : m_LoadError;
}

bool MovieWriter::open(const QString& path, const QSize& size, qint64 bitRate)
{
    if (!m_Encoder) {
        // The encoder comes from the codecs' module, loaded on the first movie.
        using Make = MovieEncoder* (*)();
        QString why;
        auto make = reinterpret_cast<Make>(
            ModuleLoader::entry(QStringLiteral("codecs"), "tarnvel_codecs_movie_encoder", &why));
        // A failed lookup leaves m_Encoder empty, so the next open() tries again and errorString()
        // keeps giving m_LoadError.
        if (!make) {
            m_LoadError = QStringLiteral("no movie encoder: ") + why;
            return false;
        }
        m_Encoder.reset(make());
    }
    return m_Encoder->open(path, size, bitRate);
}

bool MovieWriter::addFrame(const QImage& image, qint64 timeMs)
{
    return m_Encoder && m_Encoder->addFrame(image, timeMs);
}

bool MovieWriter::finish()
{
    return m_Encoder && m_Encoder->finish();
}

} // namespace platform
