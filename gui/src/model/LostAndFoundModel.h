#pragma once
// The owner's contact card that the lost-and-found window edits: ten texts,
// empty at first, never checked. It is neither read from nor written to
// the device (the controller's load and save do nothing).
//
// Threads: the GUI thread only.

#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class LostAndFoundModel {
  public:
    LostAndFoundModel() = default;
    virtual ~LostAndFoundModel() = default;

    QString getFirstName() const { return firstName_; }
    void setFirstName(const QString& text) { firstName_ = text; }
    QString getLastName() const { return lastName_; }
    void setLastName(const QString& text) { lastName_ = text; }
    QString getStreet() const { return street_; }
    void setStreet(const QString& text) { street_ = text; }
    QString getZipCode() const { return zipCode_; }
    void setZipCode(const QString& text) { zipCode_ = text; }
    QString getCity() const { return city_; }
    void setCity(const QString& text) { city_ = text; }
    QString getEmail() const { return email_; }
    void setEmail(const QString& text) { email_ = text; }
    QString getPhoneNumbers() const { return phoneNumbers_; }
    void setPhoneNumbers(const QString& text) { phoneNumbers_ = text; }
    QString getState() const { return state_; }
    void setState(const QString& text) { state_ = text; }
    QString getCountry() const { return country_; }
    void setCountry(const QString& text) { country_ = text; }
    QString getReward() const { return reward_; }
    void setReward(const QString& text) { reward_ = text; }

    // All ten texts equal; false for an empty pointer.
    bool operator==(const QSharedPointer<LostAndFoundModel>& other) const;

  private:
    QString firstName_;
    QString lastName_;
    QString street_;
    QString zipCode_;
    QString city_;
    QString email_;
    QString phoneNumbers_;
    QString state_;
    QString country_;
    QString reward_;
};

} // namespace model
} // namespace qx
