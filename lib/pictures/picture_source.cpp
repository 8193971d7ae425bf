#include "pictures/picture_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/huge_pages.h"
#include "base/quoted.h"
#include "files/file_bytes.h"

namespace charart {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

PictureSource::PictureSource(std::span<const std::uint8_t> bytes, std::string name)
    : name_(std::move(name)), memory_(bytes)
{
}

PictureSource::PictureSource(const std::string& path) : name_(path)
{
    file_.emplace(path);
    if (file_->error())
        throwOpenFailure(path, file_->error());
    if (const int error = file_->readUpTo(block_, kBlock)) {
        // Nothing read at all: the file could not be opened (a directory,
        // a FIFO without a writer).
        if (block_.empty())
            throwOpenFailure(path, error);
        throwReadFailure(path, error);
    }
    pulled_ = block_.size();
    if (file_->atEnd() && pulled_ < file_->sizeHint())
        throw cutShortWhileRead(path);
}

std::span<const std::uint8_t> PictureSource::head() const
{
    return file_ ? std::span<const std::uint8_t>(block_) : memory_;
}

Error PictureSource::tooMuchData() const
{
    const std::string why = width_ > 0 ? "it goes on past what a " + std::to_string(width_) + "×" +
                                             std::to_string(height_) + " picture needs"
                                       : "its first 64 MiB do not say how large it is";
    return Error(Error::Kind::Input, quotedName(name_) + " is not a valid " + format_ + " picture: " + why);
}

void PictureSource::allowFor(long long width, long long height)
{
    width_ = std::max(width, 0LL);
    height_ = std::max(height, 0LL);
    // Sizes past the pixel limit are refused apart; here they only must
    // not wrap.
    const std::uint64_t side = std::uint64_t(1) << 28;
    const std::uint64_t pixels =
        std::min<std::uint64_t>(width_, side) * std::min<std::uint64_t>(height_, side) + std::uint64_t(height_);
    allowance_ = kHeadAllowance + kBytesPerPixel * pixels;
}

void PictureSource::refuse(std::exception_ptr failure) noexcept
{
    if (!failure_)
        failure_ = std::move(failure);
}

void PictureSource::throwIfFailed() const
{
    if (failure_)
        std::rethrow_exception(failure_);
}

// The file's next block, once the last is handed out.
void PictureSource::fill()
{
    if (file_->atEnd())
        return;
    // A byte past the allowance is read, so that data ending right at it
    // is told from data that goes on.
    if (pulled_ > allowance_) {
        refuse(std::make_exception_ptr(tooMuchData()));
        return;
    }
    block_.clear();
    at_ = 0;
    const int error =
        file_->readUpTo(block_, std::size_t(std::min<std::uint64_t>(kBlock, allowance_ + 1 - pulled_)));
    pulled_ += block_.size();
    if (error) {
        block_.clear();
        refuse(std::make_exception_ptr(readFailure(name_, error)));
    } else if (file_->atEnd() && pulled_ < file_->sizeHint()) {
        block_.clear();
        refuse(std::make_exception_ptr(cutShortWhileRead(name_)));
    }
}

std::size_t PictureSource::read(std::uint8_t* to, std::size_t count) noexcept
{
    std::size_t given = 0;
    try {
        while (given < count && !failure_) {
            std::span<const std::uint8_t> held;
            if (file_) {
                if (at_ == block_.size())
                    fill();
                held = std::span<const std::uint8_t>(block_).subspan(at_);
            } else {
                const std::uint64_t allowed = allowance_ > at_ ? allowance_ - at_ : 0;
                held = memory_.subspan(at_, std::size_t(std::min<std::uint64_t>(memory_.size() - at_, allowed)));
                if (held.empty() && at_ < memory_.size())
                    refuse(std::make_exception_ptr(tooMuchData()));
            }
            if (held.empty())
                break;
            const std::size_t part = std::min(held.size(), count - given);
            std::memcpy(to + given, held.data(), part);
            given += part;
            at_ += part;
        }
    } catch (...) {
        refuse(std::current_exception());
    }
    return given;
}

std::span<const std::uint8_t> PictureSource::readWhole(std::uint64_t most)
{
    if (!file_)
        return memory_;
    const std::size_t wanted =
        std::size_t(std::min<std::uint64_t>(std::max<std::uint64_t>(most, block_.size()),
                                            std::numeric_limits<std::size_t>::max()));
    if (!file_->atEnd() && block_.size() < wanted) {
        if (file_->sizeHint() > block_.size()) {
            const std::size_t expected = std::min(wanted, file_->sizeHint());
            block_.reserve(expected);
            preferHugePages(block_.data(), expected);
        }
        if (const int error = file_->readUpTo(block_, wanted))
            throwReadFailure(name_, error);
    }
    pulled_ = block_.size();
    // Another program truncated the file while it was read: what came is
    // neither the old picture nor the new one.
    if (file_->atEnd() && pulled_ < std::min<std::uint64_t>(file_->sizeHint(), wanted))
        throw cutShortWhileRead(name_);
    return block_;
}

}  // namespace charart
